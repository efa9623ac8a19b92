/*
 * Lists the job files that JobFolderEntries finds in one folder and lets the user pick one, browse
 * for another .qvb file, open one in a new detached instance of the program, or delete one. The
 * constructor builds the list and buttons, wires each button to its slot and fills the list
 * through loadTasks. loadTasks runs again after every deletion, so the list and the button states
 * follow the folder. The picking slots store a full path in m_result before accepting, so after
 * exec returns resultPath holds the choice, or stays empty when the dialog was closed. choose
 * wraps construction, exec and that read.
 */
#include "windows/ui/JobChooserDialog.h"

#include "engine/AppContext.h"
#include "engine/ShowMessage.h"
#include "platform/ProcessControl.h"
#include "store/ui/TranslateForm.h"
#include "util/QvError.h"
#include "windows/JobFolderEntries.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// m_program defaults to the running executable, so Bearbeiten starts another instance of this
// program unless setProgramFile replaces it first.
JobChooserDialog::JobChooserDialog(AppContext& ctx, const QString& jobFolder, bool allowEdit, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_ctx(ctx), m_jobFolder(jobFolder),
      m_program(QCoreApplication::applicationFilePath()), m_allowEdit(allowEdit)
{
    setObjectName(u"jobChooserDialog"_s);
    setWindowTitle(ctx.tr(u"Auftrag öffnen"_s));
    setWindowIcon(QIcon(u":/qvsafe/icons/qvsafe.svg"_s));

    m_list = new QListWidget(this);
    m_list->setObjectName(u"lstTasks"_s);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &JobChooserDialog::chooseSelected);

    const auto addButton = [this](const QString& name, const QString& caption) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(name);
        // Auto-default is off, so Enter triggers only the explicit default, Wählen, and not
        // whichever button had focus last.
        button->setAutoDefault(false);
        return button;
    };
    m_load = addButton(u"cmdLoad"_s, ctx.tr(u"&Wählen"_s));
    m_load->setDefault(true);
    auto* other = addButton(u"cmdOther"_s, ctx.tr(u"&Anderer..."_s));
    m_edit = addButton(u"cmdEdit"_s, ctx.tr(u"&Bearbeiten"_s));
    m_delete = addButton(u"cmdDelete"_s, ctx.tr(u"&Löschen"_s));
    auto* close = addButton(u"cmdCancel"_s, ctx.tr(u"S&chliessen"_s));
    connect(m_load, &QPushButton::clicked, this, &JobChooserDialog::chooseSelected);
    connect(other, &QPushButton::clicked, this, &JobChooserDialog::chooseOther);
    connect(m_edit, &QPushButton::clicked, this, &JobChooserDialog::editSelected);
    connect(m_delete, &QPushButton::clicked, this, &JobChooserDialog::deleteSelected);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {m_load, other, m_edit, m_delete})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(440, 300);
    validateAccessKeys(this);
    // Filled last because loadTasks enables m_load, m_edit and m_delete, which must exist by then.
    loadTasks();
}

QString JobChooserDialog::choose(AppContext& ctx, QWidget* owner, const QString& jobFolder, bool allowEdit)
{
    // The dialog lives on the stack, so its result is read after exec returns and before it is
    // destroyed.
    JobChooserDialog chooser(ctx, jobFolder, allowEdit, owner);
    chooser.exec();
    return chooser.resultPath();
}

void JobChooserDialog::loadTasks()
{
    m_list->clear();
    m_list->addItems(JobFolderEntries::list(m_jobFolder));
    const bool any = m_list->count() > 0;
    // The first job is preselected so that Enter works at once. With an empty list there is no
    // current item, and selectedPath returns empty.
    if (any)
        m_list->setCurrentRow(0);
    m_load->setEnabled(any);
    m_delete->setEnabled(any);
    // Bearbeiten needs both a listed job and the allowEdit flag.
    m_edit->setEnabled(any && m_allowEdit);
}

QString JobChooserDialog::selectedPath() const
{
    const QListWidgetItem* item = m_list->currentItem();
    // The list shows names only; jobPath turns the current name back into a path inside
    // m_jobFolder.
    return item ? JobFolderEntries::jobPath(m_jobFolder, item->text()) : QString();
}

void JobChooserDialog::chooseSelected()
{
    m_result = selectedPath();
    // With no current item the dialog stays open and m_result stays empty.
    if (!m_result.isEmpty())
        accept();
}

void JobChooserDialog::chooseOther()
{
    // Makes sure the folder given as initialFolder exists before the file dialog opens on it.
    QDir().mkpath(m_jobFolder);
    FileDialogRequest request;
    request.filter = m_ctx.tr(u"Backup Auftrag"_s) + u" (*.qvb)|*.qvb"_s;
    request.defaultExtension = u"qvb"_s;
    request.initialFolder = m_jobFolder;
    const QString chosen = m_ctx.ui.openFileDialog(request);
    if (chosen.isEmpty())
        return; // cancelled: the list stays open
    m_result = chosen;
    accept();
}

void JobChooserDialog::editSelected()
{
    const QString path = selectedPath();
    // Only an existing file is handed over. The process is detached, so this dialog neither waits
    // for it nor closes.
    if (QFileInfo(path).isFile())
        ProcessControl::startDetached(m_program, {u"/edit"_s, path});
}

void JobChooserDialog::deleteSelected()
{
    const QString path = selectedPath();
    if (path.isEmpty())
        return;
    const int answer =
        showMessage(m_ctx, {.text = m_ctx.tr(u"Sind Sie sicher, dass Sie diesen Auftrag löschen möchten?"_s),
                            .buttons = vb::YesNo | vb::Exclamation});
    if (answer != vb::Yes)
        return;
    // A QvError is reported with the path. The list is reloaded either way, so it shows what is
    // left in the folder.
    try {
        JobFolderEntries::deleteJob(m_ctx, path);
    } catch (const QvError& error) {
        showMessage(m_ctx,
                    {.text = m_ctx.tr(u"Der Auftrag %1 kann nicht gelöscht werden: %2"_s, {path, error.description()}),
                     .buttons = vb::Critical});
    }
    loadTasks();
}
