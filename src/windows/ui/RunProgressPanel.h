#pragma once

#include "util/RunProgressView.h"

#include <QFrame>

class AppContext;
class QLabel;
class QProgressBar;

// The main window's progress panel over the item list while a run is in progress: the item counter and the
// run's status, the item's source and destination, the file being worked on, and the bars of the whole run,
// the item (once the run reports it) and a long file, with the time the run has left and its speed.
class RunProgressPanel final : public QFrame, public RunProgressView {
    Q_OBJECT
public:
    RunProgressPanel(AppContext& ctx, QWidget* parent);

    // Prepares the panel for a run over itemCount active items.
    void startRun(int itemCount);
    // The status timer's tick: a file that takes longer than a tick (neither the item bar nor the file label
    // moved) shows the per-file bar, which then advances one step per tick.
    void tick();

    void setStatusText(const QString& text) override;
    void setFileText(const QString& text) override;
    // The source is shortened in the middle to the label's width; its tool tip is the whole path.
    void setItemPaths(const QString& source, const QString& destination) override;
    void setProgress(ProgressBar bar, int percent) override;
    void setTimeLeftText(const QString& text) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showElidedSource();

    AppContext& m_ctx;
    QLabel* m_status;
    QLabel* m_source;
    QLabel* m_destination;
    QLabel* m_file;
    QLabel* m_timeLeft;
    QProgressBar* m_itemBar;
    QProgressBar* m_totalBar;
    QProgressBar* m_fileBar;
    int m_lastItemValue = -1;
    QString m_lastFileText;
    bool m_fileProgressSinceTick = false;
    QString m_sourceText;
};
