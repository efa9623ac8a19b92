/*
 * Offers missed scheduled runs in a window that does not block, with one row per definition Id and
 * the Id kept in each row's item data. offer merges new Ids into the list and brings the window
 * forward. runNow, remindLater and reject then empty the list or hide the window. The reminder is
 * a one-second QTimer checked against m_remindAt on ctx.clock, so the window comes back at the
 * first tick after that time. At run time the job files are looked up again by Id through
 * definitionById, and each path goes to m_runJob.
 */
#include "scheduler/ui/CatchUpWindow.h"

#include "engine/AppContext.h"
#include "engine/BackupSet.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "scheduler/DefinitionById.h"
#include "store/Recordset.h"
#include "util/ui/BringToFront.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace col = AutoBackupColumn;

namespace {
// Item data role on column 0 that holds the definition Id; rowOf and offeredIds read it back as
// int.
constexpr int IdRole = Qt::UserRole;

// autoDefault is off, so Enter triggers the button marked as default ("Jetzt ausführen") rather
// than whichever button has focus.
QPushButton* addButton(QHBoxLayout* row, const QString& objectName, const QString& text)
{
    auto* button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}
} // namespace

CatchUpWindow::CatchUpWindow(AppContext& ctx, RunJob runJob, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_runJob(std::move(runJob))
{
    setObjectName(u"catchUpWindow"_s);
    setWindowTitle(ctx.tr(u"%Productname%"_s));
    setWindowIcon(QIcon(u":/qvsafe/icons/qvsafe.svg"_s));
    // Not modal: other windows stay usable, and offer can be called again to add rows while the
    // window is open.
    setModal(false);

    auto* text = new QLabel(
        ctx.tr(u"Ein Zeitpunkt der Datensicherung wurde verpasst. Möchten Sie die Datensicherung nachholen?"_s), this);
    text->setWordWrap(true);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(u"lstAutoBackups"_s);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({ctx.tr(u"Auftrag"_s), ctx.tr(u"Beschreibung"_s)});

    auto* buttons = new QHBoxLayout;
    QPushButton* now = addButton(buttons, u"cmdJetzt"_s, ctx.tr(u"&Jetzt ausführen"_s));
    now->setDefault(true);
    QPushButton* later = addButton(buttons, u"cmdSpaeter"_s, ctx.tr(u"&Später erinnern"_s));
    QPushButton* skip = addButton(buttons, u"cmdNicht"_s, ctx.tr(u"&Nicht ausführen"_s));
    QPushButton* plan = addButton(buttons, u"cmdPlanen"_s, ctx.tr(u"&Planen..."_s));
    connect(now, &QPushButton::clicked, this, &CatchUpWindow::runNow);
    connect(later, &QPushButton::clicked, this, &CatchUpWindow::remindLater);
    // Skipping goes through reject, which only stops the reminder, hides the window and clears it;
    // the window object stays for later offers.
    connect(skip, &QPushButton::clicked, this, &CatchUpWindow::reject);
    // "Planen..." only emits the signal; the rows and the window are left as they are.
    connect(plan, &QPushButton::clicked, this, &CatchUpWindow::planRequested);

    // The timer ticks every second; on each tick checkRemindTime compares ctx.clock with
    // m_remindAt, so the wait follows that clock.
    m_remindTimer.setInterval(1000);
    connect(&m_remindTimer, &QTimer::timeout, this, &CatchUpWindow::checkRemindTime);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    // Starting size is about 80 average characters wide and 16 text lines high in the dialog's
    // font.
    resize(fontMetrics().averageCharWidth() * 80, fontMetrics().height() * 16);
}

void CatchUpWindow::offer(const QList<int>& ids)
{
    for (int id : ids) {
        // Ids with no definition in ctx.autoBackups are skipped without a message.
        const auto row = definitionById(m_ctx, id);
        if (!row)
            continue;
        const QString description = row->field(col::Description).toString();
        // An Id already listed keeps its single row and gains the new description: a row showing
        // "A" that is offered again with "B" then reads "A, B".
        if (QTreeWidgetItem* kept = rowOf(id)) {
            kept->setText(1, kept->text(1) + u", "_s + description);
            continue;
        }
        // Column 0 shows the job's title derived from its file, and column 1 shows the
        // description.
        auto* item = new QTreeWidgetItem(m_list, {titleOfJob(row->field(col::File).toString()), description});
        item->setData(0, IdRole, id);
        item->setIcon(0, QIcon(u":/qvsafe/icons/qvsafe.svg"_s));
    }
    // Even when every offered Id is missing, the window is brought forward if rows from earlier
    // offers remain.
    if (m_list->topLevelItemCount() > 0)
        bringToFront(this);
}

// Linear search over the top-level items by the Id stored under IdRole; returns nullptr when the
// Id is absent.
QTreeWidgetItem* CatchUpWindow::rowOf(int id) const
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->data(0, IdRole).toInt() == id)
            return m_list->topLevelItem(i);
    return nullptr;
}

QList<int> CatchUpWindow::offeredIds() const
{
    QList<int> ids;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        ids << m_list->topLevelItem(i)->data(0, IdRole).toInt();
    return ids;
}

void CatchUpWindow::checkRemindTime()
{
    // Does nothing when no reminder is pending or the clock has not yet reached m_remindAt.
    if (!m_remindTimer.isActive() || m_ctx.clock.now() < m_remindAt)
        return;
    // The timer stops before the window is shown, so each reminder brings the window forward only
    // once.
    m_remindTimer.stop();
    bringToFront(this);
}

// QDialog::reject is not called, so no result is set; the pending reminder is cancelled and the
// rows are dropped.
void CatchUpWindow::reject()
{
    m_remindTimer.stop();
    clearRows();
}

// The rows leave the window before the runs: a definition offered while they run gets a window of its own.
void CatchUpWindow::runNow()
{
    m_remindTimer.stop();
    // The Ids are captured before clearRows empties the list, because the runs below still need
    // them.
    const QList<int> ids = offeredIds();
    clearRows();
    for (int id : ids) {
        // Each definition is looked up again, so one deleted in the meantime is skipped.
        if (const auto row = definitionById(m_ctx, id))
            m_runJob(row->field(col::File).toString());
    }
}

void CatchUpWindow::remindLater()
{
    // The reminder time is RemindAfterSeconds after now on ctx.clock; calling this again moves the
    // time forward and restarts the timer.
    m_remindAt = m_ctx.clock.now().addSecs(RemindAfterSeconds);
    m_remindTimer.start();
    // The window is hidden but not cleared: the rows stay, and further offers can add to them
    // while the reminder waits.
    hide();
}

void CatchUpWindow::clearRows()
{
    // The window is hidden and emptied here; stopping the timer is left to the callers, and reject
    // and runNow both do that first.
    hide();
    m_list->clear();
}
