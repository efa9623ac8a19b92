#pragma once

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QTimer>
#include <functional>

class AppContext;
class QTreeWidget;
class QTreeWidgetItem;

// The window that offers the runs whose scheduled time was missed: one row per definition (job title and
// description), shown without blocking. The user runs them now, is reminded an hour later, skips them (their
// start stamps were already set, so they are not offered again) or opens the list of automatic backups.
class CatchUpWindow : public QDialog {
    Q_OBJECT

public:
    static constexpr qint64 RemindAfterSeconds = 60 * 60;

    using RunJob = std::function<void(const QString& jobFile)>;
    CatchUpWindow(AppContext& ctx, RunJob runJob, QWidget* parent = nullptr);

    // Adds a row for each definition of ctx.autoBackups with one of these Ids (a row the window holds already
    // gains the description after ", "), then shows the window in front unless the list is empty.
    void offer(const QList<int>& ids);

    // The Ids of the rows, in list order.
    QList<int> offeredIds() const;

    // The reminder's check, each second while it waits: shows the window again once the time has come.
    void checkRemindTime();

    void reject() override; // "Nicht ausführen", Escape and the window's close button

signals:
    // "Planen...": the list of automatic backups should open; the window stays.
    void planRequested();

private:
    void runNow();
    void remindLater();
    void clearRows();
    QTreeWidgetItem* rowOf(int id) const;

    AppContext& m_ctx;
    RunJob m_runJob;
    QTreeWidget* m_list = nullptr;
    QTimer m_remindTimer;
    QDateTime m_remindAt;
};
