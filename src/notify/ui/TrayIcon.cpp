/*
 * Wraps a QSystemTrayIcon with a menu built from a PopupMenuSpec, a one-second timer that cycles
 * the icon through run frames, and desktop notifications. Tray activations and menu choices become
 * this class's own signals. Menu actions are mapped back to their keys through the entry numbers
 * that fillPopupMenu stores in them.
 */
#include "notify/ui/TrayIcon.h"

#include "notify/PopupMenuSpec.h"
#include "notify/ui/PopupMenus.h"
#include "engine/AppContext.h"

#include <QMenu>

using namespace Qt::StringLiterals;

namespace {
constexpr int FrameCount = 4;
constexpr int FrameIntervalMs = 1000;
constexpr int NotificationMs = 10000;

// Frame 0 is the program icon; frames 1 to 4 are the numbered run icons.
QIcon frameIcon(int frame)
{
    return frame == 0 ? QIcon(u":/qvsafe/icons/qvsafe.svg"_s)
                      : QIcon(u":/qvsafe/icons/qvsafe-run-"_s + QString::number(frame) + u".svg"_s);
}
} // namespace

TrayIcon::TrayIcon(AppContext& ctx, QObject* parent) : QObject(parent), m_ctx(ctx), m_menu(std::make_unique<QMenu>())
{
    const PopupMenuSpec spec(
        ctx.tr(u"<open>%Productname% ö&ffnen...,<quit>%Productname% &beenden,-,&Menü abbrechen"_s));
    fillPopupMenu(*m_menu, spec);
    // spec is captured by value, so the mapping outlives the constructor. Choices other than open
    // and quit, such as the last entry, emit nothing.
    connect(m_menu.get(), &QMenu::triggered, this, [this, spec](QAction* action) {
        const QString choice = spec.resultFor(action->data().toInt());
        if (choice == u"open"_s)
            emit openRequested();
        else if (choice == u"quit"_s)
            emit quitRequested();
    });
    m_icon.setContextMenu(m_menu.get());
    m_icon.setIcon(frameIcon(0));
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            emit leftClicked();
        else if (reason == QSystemTrayIcon::DoubleClick)
            emit doubleClicked();
    });
    connect(&m_icon, &QSystemTrayIcon::messageClicked, this, &TrayIcon::notificationClicked);
    m_animation.setInterval(FrameIntervalMs);
    connect(&m_animation, &QTimer::timeout, this, &TrayIcon::nextFrame);
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::show()
{
    setTrayTip(m_ctx.tr(u"%Productname%"_s));
    m_icon.show();
}

void TrayIcon::remove()
{
    m_icon.hide();
}

void TrayIcon::startAnimation()
{
    // Calling this again while the timer runs keeps the current frame rather than restarting the
    // cycle.
    if (!m_animation.isActive())
        m_animation.start();
}

void TrayIcon::stopAnimation()
{
    m_animation.stop();
    // Back to frame 0, so the program icon shows at once and not after the next tick.
    m_frame = 0;
    showFrame();
}

void TrayIcon::nextFrame()
{
    // Frames 1..4, then the program icon once, then again.
    m_frame = (m_frame + 1) % (FrameCount + 1);
    showFrame();
}

void TrayIcon::showFrame()
{
    m_icon.setIcon(frameIcon(m_frame));
}

void TrayIcon::setTrayTip(const QString& text)
{
    m_icon.setToolTip(text.left(MaxTipLength));
}

void TrayIcon::notifyRunEnded(const QString& text, bool problems)
{
    QString body = text;
    // CR LF pairs become single newlines, so the notification text shows no stray carriage
    // returns.
    body.replace(u"\r\n"_s, u"\n"_s);
    m_icon.showMessage(m_ctx.tr(u"%Productname%"_s), body,
                       problems ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information, NotificationMs);
}
