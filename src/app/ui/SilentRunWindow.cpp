/*
 * Builds the small progress window that the run feeds through the RunProgressView calls. Status
 * text goes to the elided step label or, while paused, to a panel laid over the whole window. A
 * click opens a menu that pauses the run through the context's pause fields or cancels it after a
 * confirmation. The resume button ends a pause through the same fields.
 */
#include "app/ui/SilentRunWindow.h"

#include "engine/AppContext.h"
#include "notify/ui/PopupMenus.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int MinimumWidth = 264; // the window's classic 3960 twips
constexpr int PauseShort = 2;
constexpr int PauseLong = 5;
// The choice number of the cancel entry, the fourth in the list offered while a backup runs (after
// the "-" entry).
constexpr int CancelEntry = 4;
} // namespace

SilentRunWindow::SilentRunWindow(AppContext& ctx, std::function<void()> cancelRun, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_ctx(ctx),
      m_cancelRun(std::move(cancelRun))
{
    setObjectName(u"silentRunWindow"_s);
    setWindowTitle(ctx.tr(u"%Productname%"_s));
    setWindowIcon(QIcon(u":/qvsafe/icons/qvsafe.svg"_s));

    m_label = new QLabel(this);
    m_label->setObjectName(u"lblSilentBackup"_s);
    // Ignored width: a long step does not widen the window; showElidedText shortens it to the
    // label's width instead.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"ProgressBar"_s);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_timeLeft = new QLabel(this);
    m_timeLeft->setObjectName(u"lblTimeLeft"_s);
    m_timeLeft->setMinimumHeight(m_timeLeft->fontMetrics().height()); // the window keeps its size when it fills
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_progress);
    layout->addWidget(m_timeLeft);

    // The pause panel covers the whole window while a pause runs.
    m_pausePanel = new QWidget(this);
    m_pausePanel->setObjectName(u"picBackupPausiert"_s);
    m_pausePanel->setAutoFillBackground(true);
    // Clicks on the pause panel stay there, so they do not reach mouseReleaseEvent and open the
    // menu.
    m_pausePanel->setAttribute(Qt::WA_NoMousePropagation);
    m_pauseLabel = new QLabel(m_pausePanel);
    m_pauseLabel->setObjectName(u"lblBackupPausiert"_s);
    m_pauseLabel->setAlignment(Qt::AlignCenter);
    m_resume = new QPushButton(ctx.tr(u"Fortfahren"_s), m_pausePanel);
    m_resume->setObjectName(u"cmdFortfahren"_s);
    auto* pauseLayout = new QHBoxLayout(m_pausePanel);
    pauseLayout->addWidget(m_pauseLabel, 1);
    pauseLayout->addWidget(m_resume);
    m_pausePanel->hide();
    connect(m_resume, &QPushButton::clicked, this, [this] {
        // The pause loop ends at its next check.
        m_ctx.run.pausedUntil = m_ctx.clock.now();
        m_pausePanel->hide();
    });

    // A hidden child used only by visibilityTest to measure how much of the window Qt reports
    // visible.
    m_visibleTest = new QWidget(this);
    m_visibleTest->setObjectName(u"picVisibleTest"_s);
    m_visibleTest->hide();

    // Sized for the larger of the two layouts and at least MinimumWidth wide, so showing the pause
    // panel never resizes the window.
    const QSize content = layout->sizeHint().expandedTo(pauseLayout->sizeHint());
    setFixedSize(qMax(MinimumWidth, content.width()), content.height());
}

void SilentRunWindow::placeBottomRight()
{
    const QScreen* shown = screen();
    if (!shown)
        return;
    const QRect area = shown->availableGeometry();
    QSize outer = frameGeometry().size();
    if (!isVisible()) {
        // The window manager's frame is known once the window shows: reckon with a title bar until then.
        outer.rheight() += style()->pixelMetric(QStyle::PM_TitleBarHeight);
        m_placeWhenShown = true;
    }
    // QRect's right() and bottom() are one less than the edge, hence +1: in a 1920-wide area from
    // x 0, right() is 1919, and a 300-wide frame lands at x 1620.
    move(area.right() + 1 - outer.width(), area.bottom() + 1 - outer.height());
}

void SilentRunWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_placeWhenShown) {
        m_placeWhenShown = false;
        // Deferred to the event loop, so the frame is known when the window is placed again.
        QTimer::singleShot(0, this, &SilentRunWindow::placeBottomRight);
    }
}

SilentRunWindow::Visibility SilentRunWindow::visibilityTest()
{
    if (!isVisible() || isMinimized())
        return NotVisible;
    // The test child spans the window and is raised above its siblings, so its visible region
    // stands for the window's own.
    m_visibleTest->setGeometry(rect());
    m_visibleTest->show();
    m_visibleTest->raise();
    const QRegion inWindow = m_visibleTest->visibleRegion();
    m_visibleTest->hide();
    const QScreen* shown = screen();
    const QRect global(mapToGlobal(QPoint(0, 0)), size());
    const QRect onScreen = shown ? shown->geometry().intersected(global) : global;
    if (inWindow.isEmpty() || onScreen.isEmpty())
        return NotVisible;
    // Fully visible needs all three: nothing of the region cut away, the whole window on its
    // screen, and the focus.
    if (inWindow == QRegion(rect()) && onScreen.size() == size() && isActiveWindow())
        return FullyVisible;
    return PartlyVisible;
}

void SilentRunWindow::setStatusText(const QString& text)
{
    if (m_ctx.run.paused) {
        m_pauseLabel->setText(text);
        m_pausePanel->setGeometry(rect());
        m_pausePanel->show();
        m_pausePanel->raise();
        return;
    }
    m_pausePanel->hide();
    if (text.isEmpty())
        return; // the end of a pause: the label keeps the run's step
    m_text = text;
    showElidedText();
}

void SilentRunWindow::setProgress(ProgressBar bar, int percent)
{
    if (bar == ProgressBar::Silent || bar == ProgressBar::Total)
        m_progress->setValue(qBound(0, percent, 100));
}

void SilentRunWindow::setTimeLeftText(const QString& text)
{
    m_timeLeft->setText(text);
}

void SilentRunWindow::showElidedText()
{
    // Elided in the middle to the label's current width, which resizeEvent applies again after a
    // resize; the tooltip keeps the whole text.
    m_label->setText(m_label->fontMetrics().elidedText(m_text, Qt::ElideMiddle, m_label->width()));
    m_label->setToolTip(m_text);
}

void SilentRunWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_pausePanel->setGeometry(rect());
    showElidedText();
}

void SilentRunWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    // The release of the click that closed the menu without a choice is swallowed once.
    if (m_ignoreNextClick) {
        m_ignoreNextClick = false;
        return;
    }
    showClickMenu();
}

void SilentRunWindow::showClickMenu()
{
    // The whole list is one text to translate.
    const QString items =
        m_ctx.run.backupRunning
            ? m_ctx.tr(u"Backup anhalten für 2 Minuten,Backup anhalten für 5 Minuten,-,Backup abbrechen"_s)
            : m_ctx.tr(u"Backup anhalten für 2 Minuten,Backup anhalten für 5 Minuten"_s);
    // The cancel entry is offered only while a backup runs; choice stays 0 when the menu closes
    // without one.
    int choice = 0;
    showPopupMenu(items, choice, {.owner = this});
    switch (choice) {
    case 0:
        m_ignoreNextClick = true; // the click that closed the menu must not open it again
        break;
    case 1:
        pauseFor(PauseShort);
        break;
    case 2:
        pauseFor(PauseLong);
        break;
    case CancelEntry:
        if (m_ctx.ui.messageBox(m_ctx.tr(u"Sind Sie sicher, dass Sie den Backup-Vorgang abbrechen möchten?"_s),
                                vb::YesNo | vb::Critical, m_ctx.tr(u"%Productname%"_s)) == vb::Yes)
            m_cancelRun();
        break;
    default:
        break;
    }
}

void SilentRunWindow::pauseFor(int minutes)
{
    // E.g. PauseShort gives now plus 120 s; the resume button moves pausedUntil back to now.
    m_ctx.run.pausedUntil = m_ctx.clock.now().addSecs(minutes * 60);
    m_ctx.run.paused = true;
}

void SilentRunWindow::closeEvent(QCloseEvent* event)
{
    // Only the program unloads the window (at the end of the run); the user's close hides it.
    event->ignore();
    hide();
}
