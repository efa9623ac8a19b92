/*
 * Shows the rows of a MessageList in a table with an icon, a date, wrapped text and a hidden key
 * column, and floats the buttons for the current row over its right edge. Messages arrive through
 * addMessage, where MessageList and MessageWindowRules decide whether the window shows or closes.
 * retry, fixAllProblems and cancelNotifications change the list and rebuild the grid with render,
 * which finds the current row again by its key. placeRowButtons runs again after every change of
 * the current row, scroll value, column size or viewport size. Closing clears the list unless
 * m_keepOpen is set, and sets m_closedDuringWork, which retry hands to FailedFileRetry as a
 * callback.
 */
#include "notify/ui/MessageWindow.h"

#include "store/ui/OpenLocation.h"

#include "engine/AppContext.h"
#include "engine/ShowMessage.h"
#include "engine/StoredFilesList.h"
#include "engine/TapePath.h"
#include "engine/ui/CancelBackupDialog.h"
#include "engine/ui/StoredFilesWindow.h"
#include "mail/ui/EmailOptionsDialog.h"
#include "notify/FailedFileRetry.h"
#include "notify/MessageWrap.h"
#include "notify/ui/PopupMenus.h"
#include "notify/ui/StopNotifyingDialog.h"
#include "util/DateFormats.h"
#include "util/EventYield.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QShortcut>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
enum Column { IconColumn, DateColumn, TextColumn, KeyColumn, ColumnCount };
// The width the message text is wrapped to; at 96 dpi twips(6000) is 6000 * 96 / 1440 = 400
// pixels.
constexpr int WrapWidthTwips = 6000;
constexpr int TwipsPerInch = 1440;
// Used only to measure how wide the date column must be.
const QDateTime widestDate(QDate(2024, 12, 28), QTime(23, 58, 58));

// Any other word, "attention" or an empty one included, gets the warning icon.
QStyle::StandardPixmap iconOf(const QString& iconWord)
{
    if (iconWord == u"stop"_s)
        return QStyle::SP_MessageBoxCritical;
    if (iconWord == u"information"_s)
        return QStyle::SP_MessageBoxInformation;
    return QStyle::SP_MessageBoxWarning;
}

// The icon at the top of its row, beside the first line of the text.
class TopIconDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->decorationAlignment = Qt::AlignHCenter | Qt::AlignTop;
    }
};

// A folder in the desktop's file manager.
void openFolderOf(AppContext& ctx, const QString& file)
{
    // absolutePath gives the file's directory: /data/a.txt opens /data.
    openLocation(ctx, QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
}
} // namespace

// Until setCancelRun replaces it, "S&top..." only sets the run's cancelRequested flag.
MessageWindow::MessageWindow(AppContext& ctx, QWidget* parent)
    : QWidget(parent, Qt::Window), m_ctx(ctx), m_cancelRun([&ctx] { ctx.run.cancelRequested = true; })
{
    setObjectName(u"messageWindow"_s);
    setWindowTitle(ctx.tr(u"%Productname% - Mitteilungsfenster"_s));
    setWindowIcon(QIcon(u":/qvsafe/icons/qvsafe.svg"_s));

    m_grid = new QTableWidget(0, ColumnCount, this);
    m_grid->setObjectName(u"Grid"_s);
    m_grid->setHorizontalHeaderLabels({QString(), ctx.tr(u"Datum"_s), ctx.tr(u"Mitteilung"_s), QString()});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(false); // the text is wrapped to its own width
    m_grid->setTextElideMode(Qt::ElideNone);
    m_grid->setShowGrid(false);
    m_grid->setStyleSheet(u"QTableView { outline: 0; }"_s); // no focus rectangle
    m_grid->verticalHeader()->hide();
    m_grid->setColumnHidden(KeyColumn, true);
    m_grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    m_grid->setIconSize(QSize(iconSize, iconSize));
    QHeaderView* header = m_grid->horizontalHeader();
    header->setHighlightSections(false);
    header->setSectionResizeMode(IconColumn, QHeaderView::Fixed);
    // The icon size plus the focus-frame margin on both sides, plus 8 pixels.
    header->resizeSection(IconColumn, iconSize + 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8);
    // The formatted widestDate plus twips(200) of space.
    header->resizeSection(DateColumn,
                          fontMetrics().horizontalAdvance(DateFormats::generalDate(widestDate)) + twips(200));
    header->setSectionResizeMode(TextColumn, QHeaderView::Stretch);
    m_grid->setItemDelegateForColumn(IconColumn, new TopIconDelegate(m_grid));
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, &MessageWindow::showContextMenu);
    // The columns are dropped, so a move within one row arrives as previous == current, which
    // onCurrentRowChanged ignores.
    connect(m_grid, &QTableWidget::currentCellChanged, this,
            [this](int current, int, int previous, int) { onCurrentRowChanged(current, previous); });
    // The buttons follow their row on scrolling, on column resizes, and on viewport resizes
    // through eventFilter.
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, &MessageWindow::placeRowButtons);
    connect(header, &QHeaderView::sectionResized, this, &MessageWindow::placeRowButtons);
    m_grid->viewport()->installEventFilter(this);

    // The buttons of the selected row, at the right edge of the grid and the top of the row.
    m_rowButtons = new QWidget(m_grid->viewport());
    auto* rowLayout = new QVBoxLayout(m_rowButtons);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    m_retry = makeRowButton(u"cmdWiederholen"_s, ctx.tr(u"&Wiederholen"_s));
    m_cancelNotifications = makeRowButton(u"cmdBenachrichtigungAufheben"_s, ctx.tr(u"&Benachrichtigung aufheben..."_s));
    m_openJob = makeRowButton(u"cmdAuftragOeffnen"_s, ctx.tr(u"&Auftrag öffnen..."_s));
    m_typeButton = makeRowButton(u"cmdTypeButton"_s, QString());
    m_storedFilesButton = makeRowButton(u"cmdGesicherteDateien"_s, ctx.tr(u"&Welche Dateien wurden gesichert?"_s));
    connect(m_retry, &QPushButton::clicked, this, &MessageWindow::retry);
    connect(m_cancelNotifications, &QPushButton::clicked, this, &MessageWindow::cancelNotifications);
    connect(m_openJob, &QPushButton::clicked, this, &MessageWindow::openJob);
    connect(m_typeButton, &QPushButton::clicked, this, &MessageWindow::typeButton);
    connect(m_storedFilesButton, &QPushButton::clicked, this, &MessageWindow::showStoredFiles);
    // Stays hidden until placeRowButtons finds a current row with a button to show.
    m_rowButtons->hide();

    m_onlyWorse = new QCheckBox(ctx.tr(u"&Dieses Fenster nur anzeigen, wenn Warnungen enthalten sind"_s), this);
    m_onlyWorse->setObjectName(u"chkNurWarnungen"_s);
    connect(m_onlyWorse, &QCheckBox::clicked, this,
            [this](bool checked) { m_ctx.settings.setOn(Setting::MessageWindowOnlyAtWarnings, checked); });
    m_fixAll = new QPushButton(ctx.tr(u"&Alle Probleme beheben"_s), this);
    m_fixAll->setObjectName(u"cmdAlleProblemeBeheben"_s);
    m_fixAll->hide();
    m_stop = new QPushButton(ctx.tr(u"S&top..."_s), this);
    m_stop->setObjectName(u"cmdStop"_s);
    m_stop->hide();
    m_close = new QPushButton(ctx.tr(u"&Schliessen"_s), this);
    m_close->setObjectName(u"cmdSchliessen"_s);
    connect(m_fixAll, &QPushButton::clicked, this, &MessageWindow::fixAllProblems);
    connect(m_stop, &QPushButton::clicked, this, &MessageWindow::stop);
    connect(m_close, &QPushButton::clicked, this, &MessageWindow::closeWindow);
    // Escape takes the same path as "&Schliessen", so it drops the rows as well.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &MessageWindow::closeWindow);
    connect(new QShortcut(QKeySequence(Qt::Key_F9), this), &QShortcut::activated, this,
            &MessageWindow::showStoredFiles);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_onlyWorse);
    bottom->addStretch();
    bottom->addWidget(m_fixAll);
    bottom->addWidget(m_stop);
    bottom->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);
    // Wide enough for the wrapped text and the row buttons beside it.
    int buttonWidth = 0;
    // Sized for the widest row button, whichever of them is shown later.
    for (const QPushButton* button : m_rowButtons->findChildren<QPushButton*>())
        buttonWidth = std::max(buttonWidth, button->sizeHint().width());
    // Height is 30 lines of the window font.
    resize(header->sectionSize(IconColumn) + header->sectionSize(DateColumn) + twips(WrapWidthTwips) + buttonWidth +
               m_grid->verticalScrollBar()->sizeHint().width() + 4 * layout->spacing() + 2 * m_grid->frameWidth(),
           fontMetrics().height() * 30);
}

QPushButton* MessageWindow::makeRowButton(const QString& objectName, const QString& caption)
{
    auto* button = new QPushButton(caption, m_rowButtons);
    button->setObjectName(objectName);
    // Without auto-default, a focused row button does not become the dialog default that Enter
    // presses.
    button->setAutoDefault(false);
    button->hide();
    m_rowButtons->layout()->addWidget(button);
    return button;
}

int MessageWindow::twips(int value) const
{
    // Integer arithmetic truncates: at 96 dpi twips(100) is 9600 / 1440 = 6.
    return value * logicalDpiX() / TwipsPerInch;
}

int MessageWindow::defaultRowHeight() const
{
    // For example, a 16-pixel font at 96 dpi gives 4 * 16 + 16 = 80.
    return 4 * m_grid->fontMetrics().height() + twips(240);
}

void MessageWindow::setButtonsForBackup(bool buttonsForBackup)
{
    m_buttonsForBackup = buttonsForBackup;
    // The buttons are placed again because the visibility of "&Benachrichtigung aufheben..." and
    // of the saved-files button depends on m_buttonsForBackup.
    m_retry->setText(buttonsForBackup ? m_ctx.tr(u"&Wiederholen"_s) : m_ctx.tr(u"&Neu sichern"_s));
    placeRowButtons();
}

void MessageWindow::addMessage(const RunMessage& message)
{
    // The settings are read again for each message, so a change of the checkbox applies to the
    // next message.
    const MessageAddOutcome outcome =
        m_list.addMessage(message, MessageWindowRules::read(m_ctx), m_ctx.run.runMode, m_ctx.run.backupRunning);
    // The new row is always the list's last, so the grid grows by one row without a full render.
    const int last = m_list.rowCount() - 1;
    appendGridRow(m_list.row(last));
    // Making it current runs onCurrentRowChanged, which makes the row tall enough for its text and
    // places the buttons.
    m_grid->setCurrentCell(last, TextColumn);
    m_grid->scrollToBottom();
    m_stop->setVisible(outcome.stopVisible);
    m_fixAll->setVisible(outcome.allProblemsVisible);
    if (outcome.window == MessageWindowRules::Window::Show)
        showAndRaise();
    else if (outcome.window == MessageWindowRules::Window::Close)
        closeWindow();
}

void MessageWindow::runStarted()
{
    // The count restarts, so the end-of-run decision and closeWithoutWarnings see only this run's
    // warnings.
    m_list.resetWarnings();
    m_stop->show();
}

void MessageWindow::runEnded()
{
    m_stop->hide();
}

void MessageWindow::closeWithoutWarnings()
{
    // The visibility test keeps a hidden window from losing its rows, since closeWindow clears
    // them.
    if (isVisible() && m_list.warningCount() == 0)
        closeWindow();
}

void MessageWindow::showAndRaise()
{
    fitIntoScreen();
    show();
    raise();
    activateWindow();
    placeRowButtons();
}

void MessageWindow::fitIntoScreen()
{
    // Uses the screen under the window's centre, else the primary screen; without any screen the
    // window stays as it is.
    const QScreen* screen = QGuiApplication::screenAt(frameGeometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QSize frame = frameGeometry().size() - size(); // the title bar and borders, once the window was shown
    resize(size().boundedTo(available.size() - frame));
    const QSize outer = size() + frame;
    // std::clamp needs its lower bound not above its upper one; the max keeps that true, pinning
    // the window to the left or top edge when it would not fit.
    move(std::clamp(x(), available.left(), std::max(available.left(), available.right() + 1 - outer.width())),
         std::clamp(y(), available.top(), std::max(available.top(), available.bottom() + 1 - outer.height())));
}

void MessageWindow::showCheckProblems(QWidget* owner)
{
    // Check mode: the retry caption changes, rows survive a close, and the notification controls
    // are hidden. "&Alle Probleme beheben" is disabled while a backup runs.
    setButtonsForBackup(false);
    setDoNotUnload(true);
    m_onlyWorse->hide();
    m_cancelNotifications->hide();
    m_fixAll->setEnabled(!m_ctx.run.backupRunning);
    // addInformation only changes the list, so render is needed for the grid to show the row; it
    // adds no warning.
    if (m_list.warningCount() == 0 && m_list.rowCount() == 0) {
        m_list.addInformation(m_ctx.tr(u"Keine Fehler festgestellt."_s), m_ctx.clock.now());
        render();
    }
    setWindowModality(Qt::ApplicationModal);
    // Moves the window so that its centre lands on the owner's centre.
    if (owner)
        move(owner->geometry().center() - rect().center());
    showAndRaise();
    EventYield::waitWhile([this] { return isVisible(); });
    // Modality is set only for the check, so windows shown later by addMessage are not modal.
    setWindowModality(Qt::NonModal);
}

void MessageWindow::endCheckProblems()
{
    // m_keepOpen is cleared before closeWindow, so this close drops the check's rows.
    setDoNotUnload(false);
    setButtonsForBackup(true);
    m_onlyWorse->show();
    m_fixAll->setEnabled(true);
    closeWindow();
}

void MessageWindow::closeWindow()
{
    forgetRowsOnClose();
    hide();
}

void MessageWindow::closeEvent(QCloseEvent* event)
{
    // The close box takes this path instead of closeWindow; accepting lets Qt hide the window.
    forgetRowsOnClose();
    event->accept();
}

void MessageWindow::forgetRowsOnClose()
{
    // Set even when the rows are kept, so a retry sees any close.
    m_closedDuringWork = true;
    if (!m_keepOpen) {
        m_list.clear();
        render();
    }
}

void MessageWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // Picks up a change of the setting made elsewhere while the window was inactive.
        m_onlyWorse->setChecked(m_ctx.settings.number(Setting::MessageWindowOnlyAtWarnings) == 1);
        m_close->setFocus();
    }
}

bool MessageWindow::eventFilter(QObject* watched, QEvent* event)
{
    // When the viewport's width changes, its right edge moves, and the buttons move with it.
    if (watched == m_grid->viewport() && event->type() == QEvent::Resize)
        placeRowButtons();
    return QWidget::eventFilter(watched, event);
}

void MessageWindow::render(const QString& currentKey)
{
    // While the grid is rebuilt, currentCellChanged does not reach onCurrentRowChanged with row
    // numbers that are only half rebuilt.
    QSignalBlocker blocker(m_grid);
    m_grid->setRowCount(0);
    for (int i = 0; i < m_list.rowCount(); ++i)
        appendGridRow(m_list.row(i));
    blocker.unblock();
    // The row is found again by key because removals shift indexes; an empty or vanished key
    // leaves no current row.
    const int current = currentKey.isEmpty() ? -1 : m_list.rowOfKey(currentKey);
    if (current >= 0)
        m_grid->setCurrentCell(current, TextColumn);
    else
        m_grid->setCurrentCell(-1, -1);
    placeRowButtons();
}

void MessageWindow::appendGridRow(const MessageRow& row)
{
    const int index = m_grid->rowCount();
    m_grid->insertRow(index);
    auto* icon = new QTableWidgetItem(style()->standardIcon(iconOf(row.iconWord), nullptr, this), QString());
    m_grid->setItem(index, IconColumn, icon);
    auto* date = new QTableWidgetItem(DateFormats::generalDate(row.time));
    date->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_grid->setItem(index, DateColumn, date);
    const QFontMetrics metrics = m_grid->fontMetrics();
    // Wrapped to the fixed wrap width with the grid's font, although the text column stretches
    // with the window.
    auto* text = new QTableWidgetItem(wrapMessageText(
        row.text, twips(WrapWidthTwips), [&metrics](const QString& line) { return metrics.horizontalAdvance(line); }));
    text->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_grid->setItem(index, TextColumn, text);
    m_grid->setItem(index, KeyColumn, new QTableWidgetItem(row.key));
    // Every row starts at the default height; only the current row grows.
    m_grid->setRowHeight(index, defaultRowHeight());
}

void MessageWindow::onCurrentRowChanged(int current, int previous)
{
    if (previous == current)
        return;
    // The row that loses the current position shrinks back to the default, however long its text
    // is.
    if (previous >= 0 && previous < m_grid->rowCount())
        m_grid->setRowHeight(previous, defaultRowHeight());
    if (current >= 0 && current < m_grid->rowCount()) {
        const int lines = int(m_grid->item(current, TextColumn)->text().count(u'\n')) + 1;
        // Lines times the height of "ABC", plus twips(100). With 16-pixel lines at 96 dpi, 3 lines
        // need 54 and keep the default 80, while 10 lines need 166 and grow the row.
        const int needed = lines * m_grid->fontMetrics().boundingRect(u"ABC"_s).height() + twips(100);
        if (needed > m_grid->rowHeight(current))
            m_grid->setRowHeight(current, needed);
    }
    placeRowButtons();
}

void MessageWindow::placeRowButtons()
{
    // All are hidden first, so only those chosen below are shown.
    for (QPushButton* button : {m_retry, m_cancelNotifications, m_openJob, m_typeButton, m_storedFilesButton})
        button->hide();
    const int current = m_grid->currentRow();
    if (current < 0 || current >= m_list.rowCount()) {
        m_rowButtons->hide();
        return;
    }
    const MessageRow& row = m_list.row(current);
    const bool runInProgress = m_ctx.run.backupRunning;
    // A failed file wins over a job, which wins over a mail row, so a row gets at most one of
    // these groups.
    if (row.hasFailedFile()) {
        // Shown but disabled when isTapeDestination holds for the destination.
        m_retry->setEnabled(!isTapeDestination(row.destFile));
        m_retry->show();
        // Offered only with the backup buttons, so never in check mode.
        m_cancelNotifications->setVisible(m_buttonsForBackup);
    } else if (!row.taskFileName.isEmpty() && m_ctx.run.silentSwitch) {
        m_openJob->show();
    } else if (row.type() == MessageType::MailNotSent) {
        m_typeButton->setText(m_ctx.tr(u"&Email-Optionen..."_s));
        m_typeButton->setEnabled(!runInProgress);
        m_typeButton->show();
    }
    // Only on the last row, when it ends a run, and only in backup mode.
    m_storedFilesButton->setVisible(current == m_list.rowCount() - 1 && row.isEndOfRun() && m_buttonsForBackup);

    m_rowButtons->adjustSize();
    // The selected row is at least as tall as its buttons, which would else cover the rows below it.
    if (m_grid->rowHeight(current) < m_rowButtons->height())
        m_grid->setRowHeight(current, m_rowButtons->height());
    const QWidget* viewport = m_grid->viewport();
    // Right edge of the viewport, at the row's top; the top is negative when the row has scrolled
    // partly out of view.
    m_rowButtons->move(viewport->width() - m_rowButtons->width(), m_grid->rowViewportPosition(current));
    // m_cancelNotifications is left out because it only shows together with m_retry.
    const bool any =
        !m_retry->isHidden() || !m_openJob->isHidden() || !m_typeButton->isHidden() || !m_storedFilesButton->isHidden();
    m_rowButtons->setVisible(any);
    m_rowButtons->raise();
}

void MessageWindow::showContextMenu(const QPoint& position)
{
    const int index = m_grid->rowAt(position.y());
    // Only rows with a failed file get a menu; a click elsewhere does nothing.
    if (index < 0 || index >= m_list.rowCount() || !m_list.row(index).hasFailedFile())
        return;
    // A copy, so it stays valid even if the list changes while the menu is open.
    const MessageRow row = m_list.row(index);
    int choice = 0;
    // The "<1>" and "<2>" markers give the entries keys, so the test below does not depend on the
    // translated captions.
    const QString chosen = showPopupMenu(
        u"<1>"_s + m_ctx.tr(u"&Quell-Ordner öffnen"_s) + u",<2>"_s + m_ctx.tr(u"&Sicherungs-Ordner öffnen"_s), choice);
    if (chosen == u"1"_s)
        openFolderOf(m_ctx, row.sourceFile);
    else if (chosen == u"2"_s)
        openFolderOf(m_ctx, row.destFile);
}

void MessageWindow::retry()
{
    // Nothing is retried while a backup runs.
    if (m_ctx.run.backupRunning)
        return;
    const int current = m_grid->currentRow();
    const bool currentValid = current >= 0 && current < m_list.rowCount();
    // When the current row has no failed file, the button goes, but the selected rows are still
    // retried.
    if (!currentValid || !m_list.row(current).hasFailedFile())
        m_retry->hide();
    QList<int> rows;
    for (const QModelIndex& index : m_grid->selectionModel()->selectedRows())
        rows << index.row();
    // Its key, not its index, restores the current row after solved rows are removed.
    const QString currentKey = currentValid ? m_list.row(current).key : QString();
    // A clicked row button has the focus; disabled, it would hand the focus on to the grid as a Tab key, which
    // moves the selection to the next row.
    if (m_rowButtons->isAncestorOf(QApplication::focusWidget()))
        m_grid->setFocus(Qt::OtherFocusReason);
    // The caption differs by mode, so it is saved and restored rather than rewritten.
    const QString caption = m_retry->text();
    m_retry->setText(m_ctx.tr(u"Bitte warten..."_s));
    m_retry->setEnabled(false);
    m_fixAll->setEnabled(false);
    m_cancelNotifications->setEnabled(false);
    // Reset here, so only a close during this retry counts.
    m_closedDuringWork = false;
    // The retry's messages go to the list only: the show rules' answer is ignored, and the grid
    // shows them at the render below.
    FailedFileRetry retry(m_ctx, m_list, [this](const RunMessage& message) {
        m_list.addMessage(message, MessageWindowRules::read(m_ctx), m_ctx.run.runMode, m_ctx.run.backupRunning);
    });
    const bool currentSolved = retry.retryRows(rows, currentKey, [this] { return m_closedDuringWork; });

    m_retry->setText(caption);
    m_retry->setEnabled(true);
    m_fixAll->setEnabled(true);
    m_cancelNotifications->setEnabled(true);
    // A solved current row is gone, so no row is made current.
    render(currentSolved ? QString() : currentKey);
}

void MessageWindow::fixAllProblems()
{
    const QString caption = m_fixAll->text();
    m_fixAll->setText(m_ctx.tr(u"Bitte warten..."_s));
    // Selecting every row makes retry work on all of them.
    m_grid->selectAll();
    retry();
    // retry has already enabled the button again; only the caption is restored here.
    m_fixAll->setText(caption);
}

void MessageWindow::cancelNotifications()
{
    // The rows selected now come up chosen in the dialog.
    QSet<int> selected;
    for (const QModelIndex& index : m_grid->selectionModel()->selectedRows())
        selected << index.row();
    QList<StopNotifyingDialog::Entry> entries;
    for (int i = 0; i < m_list.rowCount(); ++i) {
        // One entry per failed-file row, in list order, so a file can appear more than once.
        if (m_list.row(i).hasFailedFile())
            entries.append({m_list.row(i).sourceFile, selected.contains(i)});
    }
    const QStringList chosen = StopNotifyingDialog::stopNotifying(m_ctx, this, entries);
    if (chosen.isEmpty())
        return;
    const QString information = m_ctx.tr(u"In dieser Ansicht sind keine Informationen verfügbar."_s);
    // One row per chosen file; the information row keeps the list from becoming empty.
    for (const QString& file : chosen)
        m_list.removeFirstAbout(file, information, m_ctx.clock.now());
    render();
}

void MessageWindow::openJob()
{
    const int current = m_grid->currentRow();
    if (current < 0 || current >= m_list.rowCount())
        return;
    const QString job = m_list.row(current).taskFileName;
    // Only an existing file is opened, by a separate process of this program started with "/edit".
    if (QFileInfo(job).isFile())
        QProcess::startDetached(QCoreApplication::applicationFilePath(), {u"/edit"_s, job});
}

void MessageWindow::typeButton()
{
    EmailOptionsDialog::showDialog(m_ctx, this);
}

void MessageWindow::showStoredFiles()
{
    // With no list, or an empty one, a message box replaces the list window.
    if (!m_storedFiles || m_storedFiles->entries().isEmpty()) {
        MessageRequest request;
        request.text = m_ctx.tr(u"Es wurden keine Dateien gesichert!"_s);
        request.buttons = vb::Information;
        showMessage(m_ctx, request);
        return;
    }
    StoredFilesWindow::showList(m_ctx, *m_storedFiles, this);
}

void MessageWindow::stop()
{
    // Any answer but Yes leaves the run going and the button in place.
    if (CancelBackupDialog::confirmStop(m_ctx, this) != vb::Yes)
        return;
    m_cancelRun();
    m_stop->hide();
}
