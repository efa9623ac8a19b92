#pragma once

#include "util/RunProgressView.h"

#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <memory>

class AppContext;
class QMenu;

// The notification-area icon of the background instance: the program icon with the product name as tip,
// animated while a run is in progress, with the tray menu (open the program, quit) and a desktop
// notification at the end of each run.
class TrayIcon : public QObject, public RunProgressView {
    Q_OBJECT

public:
    static constexpr int MaxTipLength = 63;

    explicit TrayIcon(AppContext& ctx, QObject* parent = nullptr);
    ~TrayIcon() override;

    // Puts the icon up with the product name as tip / takes it down.
    void show();
    void remove();

    // Steps through the run frames once a second while a run is in progress; stopping shows the program icon.
    void startAnimation();
    void stopAnimation();
    // 0 for the program icon, 1..4 for the run frames.
    int frame() const { return m_frame; }

    void setTrayTip(const QString& text) override; // cut to MaxTipLength characters
    QString toolTip() const { return m_icon.toolTip(); }

    // A desktop notification saying what a run did; clicking it emits notificationClicked.
    void notifyRunEnded(const QString& text, bool problems);

    // The tray menu, built from its menu text.
    QMenu* menu() const { return m_menu.get(); }

signals:
    void leftClicked();
    void doubleClicked();
    void openRequested();
    void quitRequested();
    void notificationClicked();

private:
    void nextFrame();
    void showFrame();

    AppContext& m_ctx;
    QSystemTrayIcon m_icon;
    std::unique_ptr<QMenu> m_menu;
    QTimer m_animation;
    int m_frame = 0;
};
