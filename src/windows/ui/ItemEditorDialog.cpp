/*
 * Edits one job item in a dialog with two tabs. The general tab holds the paths and options. The
 * include/exclude tab holds a tree of the source folder that loads on demand, and its ticks write
 * exclusion rows straight into the job table. Widgets are tied to job columns through
 * RecordBinding, so the caller's load and save helpers can fill and read them, and arrangeWindow
 * keeps the enabled states in line after each path change. saveItem checks the paths, accepts and
 * may retarget other items; toolbarClick and loadTab leave in m_command what the caller should
 * open next, and m_dataChanged decides whether Save stores or acts as Close.
 */
#include "windows/ui/ItemEditorDialog.h"

#include "engine/AppContext.h"
#include "engine/ItemPathRules.h"
#include "engine/RemoteBackupPath.h"
#include "engine/TapePath.h"
#include "engine/ui/DriveLabelQuestionDialog.h"
#include "store/JobItems.h"
#include "store/Recordset.h"
#include "store/Registry.h"
#include "store/ui/ChooseFolder.h"
#include "store/ui/HelpPage.h"
#include "util/QvError.h"
#include "util/ui/TextBoxFocusRule.h"
#include "windows/DestinationChange.h"
#include "store/FormPlacement.h"
#include "windows/ItemEditorPaths.h"
#include "windows/ItemExclusionRows.h"
#include "windows/NotYetAvailable.h"
#include "windows/SourceFolderListing.h"
#include "windows/ui/RecordBinding.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

using namespace ItemEditorPaths;

namespace {
// Where the editor's size and place are kept in "\forms": stored data, spelled as older versions stored it.
const QString PlacementKey = QStringLiteral("frmBackupHinzufuegen");
// Tab keys are kept as tab data so that selectTab finds a tab by key whatever its translated
// caption is.
const QString TabGeneral = u"allgemein"_s;
const QString TabFiles = u"dateien"_s;
// The tags tell folder, file and placeholder nodes apart in TagRole; of the three, this file tests
// only the placeholder tag.
const QString PlaceholderTag = u"~"_s;
const QString FolderTag = u"folder"_s;
const QString FileTag = u"file"_s;
constexpr int KeyRole = Qt::UserRole;     // "*" + the path relative to the source
constexpr int TagRole = Qt::UserRole + 1; // "folder", "file" or the placeholder's "~"
constexpr int PathFieldWidth = JobItems::PathFieldWidth;

// The hourglass while the dialog works.
class WaitCursor {
public:
    // Override cursors stack in QApplication, so each object restores what it set, even when an
    // exception unwinds the scope into the catch blocks of saveItem and loadFolderTree.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QIcon treeIcon(const QString& name, QStyle::StandardPixmap fallback)
{
    // The desktop theme's icon comes first; the style's standard pixmap is used when the theme has
    // none.
    return QIcon::fromTheme(name, QApplication::style()->standardIcon(fallback));
}

QIcon folderIcon()
{
    return treeIcon(u"folder"_s, QStyle::SP_DirClosedIcon);
}

bool isPlaceholder(const QTreeWidgetItem* node)
{
    return node->data(0, TagRole).toString() == PlaceholderTag;
}

// The not yet loaded content of a folder node: one child with empty text, so that the node can be expanded.
void addPlaceholder(QTreeWidgetItem* node)
{
    auto* placeholder = new QTreeWidgetItem(node);
    placeholder->setData(0, TagRole, PlaceholderTag);
    // Only enabled, not user-checkable, so the placeholder carries no tick box the user could
    // change.
    placeholder->setFlags(Qt::ItemIsEnabled);
}

bool hasUnloadedContent(const QTreeWidgetItem* node)
{
    // The placeholder is added to a folder node before it has other children, so only child 0
    // needs to be tested.
    return node->childCount() > 0 && isPlaceholder(node->child(0));
}

QString joinPath(const QString& folder, const QString& relative)
{
    // Example: "C:/data/" and "a/b" give "C:/data/a/b"; for "C:/data" the slash is put in between.
    return folder.endsWith(u'/') ? QString(folder + relative) : QString(folder + u'/' + relative);
}
} // namespace

ItemEditorDialog::ItemEditorDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(u"itemEditorDialog"_s);
    setWindowTitle(ctx.tr(u"Element hinzufügen"_s));
    setWindowIcon(QIcon(u":/qvsafe/icons/qvsafe.svg"_s));
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    tabs = new QTabWidget(this);
    tabs->setObjectName(u"TabStrip"_s);
    auto* general = new QWidget;
    general->setObjectName(u"picTabStrip1"_s);
    auto* files = new QWidget;
    files->setObjectName(u"picTabStrip2"_s);
    buildGeneralPage(general);
    buildFilesPage(files);
    tabs->addTab(general, ctx.tr(u"Allgemein"_s));
    tabs->setTabToolTip(0, ctx.tr(u"Allgemeine Einstellungen"_s));
    tabs->tabBar()->setTabData(0, TabGeneral);
    tabs->addTab(files, ctx.tr(u"Einschliessen/Ausschliessen"_s));
    tabs->setTabToolTip(1, ctx.tr(u"Dateien ein- und ausschliessen"_s));
    tabs->tabBar()->setTabData(1, TabFiles);
    layout->addWidget(tabs);
    buildBottomLine(layout);
    resize(560, 420);

    // Every tab switch runs loadTab, which does work only for the include/exclude tab.
    connect(tabs, &QTabWidget::currentChanged, this, &ItemEditorDialog::loadTab);
    const auto cycleTabs = [this](int step) {
        // Adding count before the modulo keeps a step back from tab 0 non-negative: (0 - 1 + 2) %
        // 2 = 1, the last tab.
        tabs->setCurrentIndex((tabs->currentIndex() + step + tabs->count()) % tabs->count());
    };
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this), &QShortcut::activated, this,
            [cycleTabs] { cycleTabs(1); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this), &QShortcut::activated, this,
            [cycleTabs] { cycleTabs(-1); });
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            [this] { openHelpPage(m_ctx, u"qshelp_backuperfassen.htm"_s); });

    TextBoxFocusRule::install(this);
    // An ordinary source is the starting kind, as for a new item; the id label starts at "0" in
    // buildGeneralPage.
    txtSpecialSource->setText(u"0"_s);
    selectTab(TabGeneral);
    // Cleared after building so that the dialog starts out unchanged.
    m_dataChanged = false;
    // Sets the enabled states and captions for the empty paths before the first showing.
    arrangeWindow();
}

ItemEditorDialog::~ItemEditorDialog()
{
    // Closing the window takes the focus from a path box; there is nothing to arrange then.
    for (QLineEdit* box : {txtSource, txtDestination})
        disconnect(box, nullptr, this, nullptr);
}

void ItemEditorDialog::buildGeneralPage(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    const auto pathRow = [&](int row, const QString& name, const QString& caption, const QString& column,
                             QLabel*& label, QLineEdit*& box, QToolButton*& button, const QString& buttonName) {
        label = new QLabel(caption, page);
        box = new QLineEdit(page);
        box->setObjectName(name);
        // The event filter gives the boxes drops from the file manager and the buttons F4 and
        // Enter; see eventFilter.
        box->installEventFilter(this);
        RecordBinding::bindColumn(box, column);
        label->setBuddy(box);
        button = new QToolButton(page);
        button->setObjectName(buttonName);
        button->setText(u"..."_s);
        button->setIcon(QIcon::fromTheme(u"folder-open"_s));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setPopupMode(QToolButton::MenuButtonPopup);
        button->installEventFilter(this);
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
        grid->addWidget(button, row, 2);
        // Only textEdited, not textChanged, marks a change, so the program's own setText (load,
        // arrangeWindow, choosers) leaves the flag alone.
        connect(box, &QLineEdit::textEdited, this, [this] { m_dataChanged = true; });
        // Leaving a path box rearranges the options for the new path.
        connect(box, &QLineEdit::editingFinished, this, &ItemEditorDialog::arrangeWindow);
    };
    pathRow(0, u"txtFields0"_s, m_ctx.tr(u"&Quelle:"_s), u"backupfrom"_s, lblSource, txtSource, cmdAddPathSource,
            u"cmdAddPath2"_s);
    pathRow(1, u"txtFields1"_s, m_ctx.tr(u"&Ziel:"_s), u"backupto"_s, lblDestination, txtDestination,
            cmdAddPathDestination, u"cmdAddPath3"_s);
    lblSource->setObjectName(u"lblQuelle"_s);
    lblDestination->setObjectName(u"lblZiel"_s);

    auto* sourceMenu = new QMenu(cmdAddPathSource);
    QAction* directory = sourceMenu->addAction(m_ctx.tr(u"&Ordner..."_s), this, &ItemEditorDialog::chooseSource);
    directory->setObjectName(u"directory"_s);
    // The menu's default entry is the folder chooser; the button's own click is connected to the
    // same chooser below.
    sourceMenu->setDefaultAction(directory);
    sourceMenu->addAction(m_ctx.tr(u"&Datei..."_s), this, &ItemEditorDialog::chooseSingleFile)
        ->setObjectName(u"single file"_s);
    sourceMenu->addAction(m_ctx.tr(u"&Email und Internet Favoriten..."_s), this, &ItemEditorDialog::notAvailableYet)
        ->setObjectName(u"email"_s);
    cmdAddPathSource->setMenu(sourceMenu);
    connect(cmdAddPathSource, &QToolButton::clicked, this, &ItemEditorDialog::chooseSource);

    auto* destinationMenu = new QMenu(cmdAddPathDestination);
    directory = destinationMenu->addAction(m_ctx.tr(u"&Ordner..."_s), this, &ItemEditorDialog::chooseDestination);
    directory->setObjectName(u"directory"_s);
    destinationMenu->setDefaultAction(directory);
    destinationMenu->addAction(m_ctx.tr(u"Remote Backup (FTP)..."_s), this, &ItemEditorDialog::notAvailableYet)
        ->setObjectName(u"ftp"_s);
    destinationMenu
        ->addAction(m_ctx.tr(u"Tape-Laufwerk"_s), this, [this] { setDestinationFromMenu(u"\\\\.\\tape0"_s); })
        ->setObjectName(u"tape"_s);
    cmdAddPathDestination->setMenu(destinationMenu);
    connect(cmdAddPathDestination, &QToolButton::clicked, this, &ItemEditorDialog::chooseDestination);

    auto* options = new QVBoxLayout;
    const auto checkBox = [&](const QString& name, const QString& caption, const QString& column) {
        auto* box = new QCheckBox(caption, page);
        box->setObjectName(name);
        RecordBinding::bindColumn(box, column);
        // Ticking "Aktiv" alone counts as a change too: a save would otherwise close without storing it.
        connect(box, &QCheckBox::clicked, this, [this] { m_dataChanged = true; });
        options->addWidget(box);
        return box;
    };
    chkFields = checkBox(u"chkFields"_s, m_ctx.tr(u"Inklusive &Unterverzeichnisse"_s), u"IncludeSubfolders"_s);
    // The caption is left empty here; arrangeWindow words it for a folder or a single file.
    chkKeepVersions = checkBox(u"chkVersioniertSichern"_s, QString(), u"bOption1"_s);
    chkCreateWholePath =
        checkBox(u"chkCreateWholePath"_s, m_ctx.tr(u"Gesamte Ordnerstruktur erstellen (z.B. ROOT$/home/Ordner/)"_s),
                 u"bPreservePath"_s);
    chkEncryptFiles = checkBox(u"chkEncryptFiles"_s, m_ctx.tr(u"Dateien &verschlüsseln"_s), u"bEncrypted"_s);
    chkZipFiles = checkBox(u"chkZipFiles"_s, m_ctx.tr(u"Dateien &zippen"_s), u"iZipFormat"_s);
    chkActive = checkBox(u"chkAktiv"_s, m_ctx.tr(u"Aktiv"_s), u"Checked"_s);
    // The options sit under the path boxes in columns 1 and 2; the stretch in row 3 keeps them at
    // the top.
    grid->addLayout(options, 2, 1, 1, 2);
    grid->setRowStretch(3, 1);

    // What the caller reads and writes with the form but nobody sees.
    const auto hiddenBox = [&](const QString& name, const QString& column) {
        auto* box = new QLineEdit(page);
        box->setObjectName(name);
        box->hide();
        RecordBinding::bindColumn(box, column);
        return box;
    };
    txtSpecialSource = hiddenBox(u"txtSpecialSource"_s, u"iOption1"_s);
    txtAdditionalSourceInformation = hiddenBox(u"txtAdditionalSourceInformation"_s, u"sOption1"_s);
    // The item's number lives in this hidden label; itemNumber and setItemNumber read and write
    // its text, and 0 means an item not yet stored.
    lblId = new QLabel(u"0"_s, page);
    lblId->setObjectName(u"lblId"_s);
    lblId->hide();
    RecordBinding::bindColumn(lblId, u"IDBackup"_s);
}

void ItemEditorDialog::buildFilesPage(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    lblInfoIncludeExclude = new QLabel(page);
    lblInfoIncludeExclude->setObjectName(u"lblInfoIncludeExclude"_s);
    lblInfoIncludeExclude->setWordWrap(true);
    lblInfoIncludeExclude->setAlignment(Qt::AlignCenter);
    tvFiles = new QTreeWidget(page);
    tvFiles->setObjectName(u"tvFiles"_s);
    tvFiles->setHeaderHidden(true);
    // The tree stays hidden until loadTab has a stored item with an existing source folder; until
    // then the label says why.
    tvFiles->hide();
    layout->addWidget(lblInfoIncludeExclude);
    layout->addWidget(tvFiles);
    connect(tvFiles, &QTreeWidget::itemExpanded, this, &ItemEditorDialog::nodeExpanded);
    connect(tvFiles, &QTreeWidget::itemCollapsed, this, &ItemEditorDialog::nodeCollapsed);
    // itemChanged also fires for the program's own check and icon changes, which is why those are
    // made under QSignalBlocker.
    connect(tvFiles, &QTreeWidget::itemChanged, this, &ItemEditorDialog::nodeTickChanged);
}

void ItemEditorDialog::buildBottomLine(QVBoxLayout* layout)
{
    auto* line = new QHBoxLayout;
    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(u"Toolbar"_s);
    // Up and down go through toolbarClick, which saves and records which neighbour the caller
    // should open.
    actUp = toolbar->addAction(style()->standardIcon(QStyle::SP_ArrowUp), m_ctx.tr(u"Vorheriges Element"_s), this,
                               [this] { toolbarClick(EditorCommand::Previous); });
    actUp->setObjectName(u"up"_s);
    actDown = toolbar->addAction(style()->standardIcon(QStyle::SP_ArrowDown), m_ctx.tr(u"Nächstes Element"_s), this,
                                 [this] { toolbarClick(EditorCommand::Next); });
    actDown->setObjectName(u"down"_s);
    line->addWidget(toolbar);
    line->addStretch();

    auto* buttons = new QDialogButtonBox(this);
    cmdAdd = buttons->addButton(m_ctx.tr(u"&Speichern"_s), QDialogButtonBox::AcceptRole);
    cmdAdd->setObjectName(u"cmdAdd"_s);
    // As the default button, Save is also pressed by Enter in a path box.
    cmdAdd->setDefault(true);
    cmdClose = buttons->addButton(m_ctx.tr(u"S&chliessen"_s), QDialogButtonBox::RejectRole);
    cmdClose->setObjectName(u"cmdClose"_s);
    connect(cmdAdd, &QPushButton::clicked, this, &ItemEditorDialog::addClicked);
    // Close goes through reject, which clears the source; ItemEditing reads an empty source as a
    // cancel.
    connect(cmdClose, &QPushButton::clicked, this, &ItemEditorDialog::reject);
    line->addWidget(buttons);
    layout->addLayout(line);
}

QString ItemEditorDialog::source() const
{
    return txtSource->text();
}

void ItemEditorDialog::setSource(const QString& path)
{
    txtSource->setText(path);
}

QString ItemEditorDialog::destination() const
{
    return txtDestination->text();
}

void ItemEditorDialog::setDestination(const QString& path)
{
    txtDestination->setText(path);
}

int ItemEditorDialog::itemNumber() const
{
    return lblId->text().toInt();
}

void ItemEditorDialog::setItemNumber(int number)
{
    lblId->setText(QString::number(number));
}

void ItemEditorDialog::setDestinationShown(bool shown)
{
    lblDestination->setVisible(shown);
    txtDestination->setVisible(shown);
    cmdAddPathDestination->setVisible(shown);
}

bool ItemEditorDialog::destinationShown() const
{
    // Only an explicit hide counts: the box is also invisible while the other tab is shown.
    return !(txtDestination->isHidden() && txtDestination->testAttribute(Qt::WA_WState_ExplicitShowHide));
}

SpecialSource ItemEditorDialog::specialSource() const
{
    // The hidden box holds the kind as a number; text that is not a number reads as 0.
    return SpecialSource(txtSpecialSource->text().toInt());
}

void ItemEditorDialog::reject()
{
    // Callers check the source after the dialog returns, so an empty source is how a cancel
    // reaches them.
    txtSource->clear();
    QDialog::reject();
}

// Accept and reject both end in done, so the size and place are stored on every close;
// normalGeometry keeps the unmaximized rectangle.
void ItemEditorDialog::done(int result)
{
    const FormPlacement::State state = isMinimized()   ? FormPlacement::State::Minimized
                                       : isMaximized() ? FormPlacement::State::Maximized
                                                       : FormPlacement::State::Normal;
    storeFormPlacement(m_ctx.registry, PlacementKey, normalGeometry(), state);
    QDialog::done(result);
}

void ItemEditorDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The stored placement is applied once per dialog object, on its first showing; later showings
    // keep the window where the user left it.
    if (!m_placed) {
        // Without a stored placement the dialog stays where it was placed on its owner.
        m_placed = true;
        const FormPlacement placement =
            loadFormPlacement(m_ctx.registry, PlacementKey, geometry(), screen()->availableSize());
        setGeometry(placement.normal);
        if (placement.maximized)
            setWindowState(windowState() | Qt::WindowMaximized);
    }
    // The focus goes to the source when it is empty or the destination is hidden, otherwise to the
    // destination.
    if (txtSource->text().isEmpty() || !destinationShown())
        txtSource->setFocus();
    else
        txtDestination->setFocus();
}

bool ItemEditorDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtSource || watched == txtDestination) {
        auto* box = static_cast<QLineEdit*>(watched);
        // A file or folder dropped from the file manager puts its path into the box.
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (drag->mimeData()->hasUrls()) {
                // DragEnter and DragMove with URLs must be accepted, or the Drop is never
                // delivered to the box.
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            const QList<QUrl> urls = drop->mimeData()->urls();
            // Only the first URL is used, and only when it is a local file; any other drop falls
            // through to the box's own handling.
            if (!urls.isEmpty() && urls.first().isLocalFile()) {
                box->setText(urls.first().toLocalFile());
                // setText does not emit textEdited, so the change is flagged here.
                m_dataChanged = true;
                drop->acceptProposedAction();
                return true;
            }
        }
    } else if ((watched == cmdAddPathSource || watched == cmdAddPathDestination) && event->type() == QEvent::KeyPress) {
        auto* button = static_cast<QToolButton*>(watched);
        const int key = static_cast<QKeyEvent*>(event)->key();
        // F4 opens the button's drop-down menu; Enter or Return runs its click, the folder
        // chooser.
        if (key == Qt::Key_F4) {
            button->showMenu();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            button->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ItemEditorDialog::arrangeWindow()
{
    WaitCursor wait;
    // The subfolders box is enabled only when the folder that sourceFolder gives for the source
    // exists.
    const QString sourceFolder = ItemEditorPaths::sourceFolder(txtSource->text().trimmed());
    const bool sourceIsFolder = folderExists(sourceFolder);
    chkFields->setEnabled(sourceIsFolder);
    chkKeepVersions->setText(sourceIsFolder ? m_ctx.tr(u"&Dateien historisiert sichern"_s)
                                            : m_ctx.tr(u"&Datei historisiert sichern"_s));

    const QString target = txtDestination->text().trimmed();
    const SpecialSource kind = specialSource();
    const bool versions = canKeepVersions(target, kind);
    chkKeepVersions->setEnabled(versions);
    // A box that is disabled is also unticked, so an option that cannot apply is not stored as
    // ticked.
    if (!versions)
        chkKeepVersions->setChecked(false);

    // A tape destination cannot keep the whole folder structure: the box is disabled and unticked.
    const bool tape = isTapeDestination(target);
    chkCreateWholePath->setEnabled(!tape);
    if (tape)
        chkCreateWholePath->setChecked(false);

    // A special source shows what it is instead of a path and cannot be edited.
    txtSource->setReadOnly(kind != SpecialSource::None);
    if (kind != SpecialSource::None) {
        // The button colour as background makes the read-only box look locked; an ordinary source
        // gets the default palette back.
        QPalette locked = QApplication::palette(txtSource);
        locked.setColor(QPalette::Base, locked.color(QPalette::Button));
        txtSource->setPalette(locked);
        // When specialSourceText has a text for the kind, that text replaces the source box's
        // contents.
        if (const std::optional<QString> text = specialSourceText(m_ctx, kind, txtAdditionalSourceInformation->text()))
            txtSource->setText(*text);
    } else {
        txtSource->setPalette(QPalette());
    }

    // On the remote backup area the program's FTP setting decides about encryption.
    const bool remote = isRemoteBackupPath(target);
    // Zipping is enabled for every destination; only encryption depends on the remote area.
    chkZipFiles->setEnabled(true);
    chkEncryptFiles->setEnabled(!remote);
    if (remote)
        chkEncryptFiles->setChecked(m_ctx.settings.isOn(Setting::EncryptRemoteFiles));
    arrangeToolbar();
}

// Finds the item's row in the main list by the number each row keeps in UserRole. Up is enabled
// when a row lies above it, down when one lies below. With no list, a new item (id 0) or an id not
// in the list, row stays -1 and both are disabled. Example: id at row 0 of 3 gives up off and down
// on.
void ItemEditorDialog::arrangeToolbar()
{
    const int id = itemNumber();
    int row = -1;
    const int count = m_listView ? m_listView->topLevelItemCount() : 0;
    for (int i = 0; i < count && id != 0; ++i) {
        if (m_listView->topLevelItem(i)->data(0, Qt::UserRole).toInt() == id)
            row = i;
    }
    actUp->setEnabled(row > 0);
    actDown->setEnabled(row >= 0 && row < count - 1);
}

void ItemEditorDialog::chooseSource()
{
    const QString folder = chooseFolder(
        m_ctx, this, m_ctx.tr(u"Wählen Sie den Ordner aus, den Sie der Sicherung hinzufügen möchten:"_s), m_oldPath[0]);
    if (!folder.isEmpty()) {
        txtSource->setText(folder);
        // m_oldPath[0] is where the next source chooser starts; m_oldPath[1] does the same for the
        // destination.
        m_oldPath[0] = folder;
        // Choosing a real path turns a special source back into an ordinary one, so the hidden
        // kind box and its extra information are reset.
        txtSpecialSource->setText(u"0"_s);
        txtAdditionalSourceInformation->clear();
        m_dataChanged = true;
    }
    // Rearranged even after a cancelled choice.
    arrangeWindow();
}

void ItemEditorDialog::chooseSingleFile()
{
    FileDialogRequest request;
    request.filter = u"*.*|*.*"_s;
    request.initialFolder = m_oldPath[0];
    request.flags = 4100; // the file must exist, no read-only choice
    const QString file = m_ctx.ui.openFileDialog(request);
    if (!file.isEmpty()) {
        txtSource->setText(file);
        m_oldPath[0] = file;
        txtSpecialSource->setText(u"0"_s);
        txtAdditionalSourceInformation->clear();
        m_dataChanged = true;
    }
    arrangeWindow();
}

void ItemEditorDialog::chooseDestination()
{
    const QString folder = chooseFolder(
        m_ctx, this, m_ctx.tr(u"Wählen Sie den Ort aus, wohin Sie die Dateien sichern möchten:"_s), m_oldPath[1]);
    if (!folder.isEmpty()) {
        // A disk or stick may be followed by its label wherever it is mounted next time.
        txtDestination->setText(DriveLabelQuestionDialog::destinationFor(m_ctx, this, folder));
        // The chosen folder, not the text put in the box, becomes the next starting folder.
        m_oldPath[1] = folder;
        m_dataChanged = true;
    }
    arrangeWindow();
}

void ItemEditorDialog::setDestinationFromMenu(const QString& path)
{
    txtDestination->setText(path);
    m_dataChanged = true;
    arrangeWindow();
}

void ItemEditorDialog::notAvailableYet()
{
    showNotYetAvailable(m_ctx);
    arrangeWindow();
}

void ItemEditorDialog::focusPathBox(QLineEdit* box)
{
    // The box sits on the general tab, which may not be the tab on show; selectAll lets the user
    // overwrite the faulty path at once.
    selectTab(TabGeneral);
    box->setFocus();
    box->selectAll();
}

bool ItemEditorDialog::encrypted() const
{
    return chkEncryptFiles->isChecked();
}

void ItemEditorDialog::addClicked()
{
    // The result is not needed here: on success saveItem has already closed the dialog.
    saveItem();
}

bool ItemEditorDialog::saveItem()
{
    // Nothing changed: Save acts as Close, and the cleared source tells the caller to store
    // nothing.
    if (!m_dataChanged) {
        reject();
        return false;
    }
    const QString title = m_ctx.tr(u"%Productname%"_s);
    try {
        // The trimmed paths are written back so the values stored are the trimmed ones.
        QString from = txtSource->text().trimmed();
        QString to = txtDestination->text().trimmed();
        txtSource->setText(from);
        txtDestination->setText(to);
        // A destination hidden by setDestinationShown(false) is neither required nor checked.
        const bool checkDestination = destinationShown();
        if (from.isEmpty() || (checkDestination && to.isEmpty())) {
            m_ctx.ui.messageBox(m_ctx.tr(u"Bitte füllen Sie beide Pfade aus!"_s), vb::Exclamation, u"Backup"_s);
            selectTab(TabGeneral);
            return false;
        }
        if (from == to) {
            m_ctx.ui.messageBox(
                m_ctx.tr(
                    u"Zwei gleiche Pfade werden nicht unterstützt! Sie müssen das Backup an einem anderen Ort speichern!"_s),
                vb::Exclamation, title);
            selectTab(TabGeneral);
            return false;
        }
        // Nothing may be written relative to the working folder, nor into or onto the source.
        if (checkDestination) {
            // For a special source no source path is passed, so only the destination is checked.
            const QString problem =
                enteredItemProblem(m_ctx, specialSource() == SpecialSource::None ? from : QString(), to);
            if (!problem.isEmpty()) {
                m_ctx.ui.messageBox(problem, vb::Exclamation, title);
                selectTab(TabGeneral);
                focusPathBox(txtDestination);
                return false;
            }
        }
        // A special source names no path that could be looked at in this version.
        if (specialSource() == SpecialSource::None && !folderExists(from) && !fileExists(from) && !isPattern(from)) {
            const int answer =
                m_ctx.ui.messageBox(m_ctx.tr(u"Dieser Pfad ist nicht zugreifbar:"_s) + u"\r\n\r\n"_s + from,
                                    vb::OKCancel | vb::Critical, title);
            // OK keeps the unreachable path and goes on; Cancel returns to the source box.
            if (answer != vb::OK) {
                focusPathBox(txtSource);
                return false;
            }
        }
        // Only destinations that destinationIsChecked accepts are looked at on disk. A missing one
        // may be kept after a question; an existing one gets a trailing slash, so "D:/save" is
        // stored as "D:/save/".
        if (checkDestination && destinationIsChecked(to)) {
            if (!folderExists(to)) {
                const int answer = m_ctx.ui.messageBox(
                    m_ctx.tr(
                        u"Dieser Pfad ist nicht zugreifbar: %1Möchten Sie diesen Pfad trotzdem verwenden? Bei der Durchführung der Sicherung wird %Productname% versuchen, den Pfad zu erstellen!"_s,
                        {u"\r\n\r\n"_s + to + u"\r\n\r\n"_s}),
                    vb::YesNo | vb::Exclamation, title);
                if (answer == vb::No) {
                    focusPathBox(txtDestination);
                    return false;
                }
            } else if (!to.endsWith(u'/')) {
                to += u'/';
                txtDestination->setText(to);
            }
        }
        // A path cut to fit its field would point the backup elsewhere.
        for (QLineEdit* box : {txtSource, txtDestination}) {
            // Checked after the slash is added, since that makes the destination one character
            // longer.
            if (!JobItems::fitsField(box->text(), PathFieldWidth)) {
                m_ctx.ui.messageBox(m_ctx.tr(u"Der Pfad ist zu lang (höchstens %1 Bytes):[newline]%2"_s,
                                             {QString::number(PathFieldWidth), box->text()}),
                                    vb::Exclamation, title);
                focusPathBox(box);
                return false;
            }
        }

        // From here the save counts: the job is marked changed, and the destination becomes the
        // default for the next new item, which ItemEditing::load reads.
        m_ctx.job.changed = true;
        m_ctx.settings.setText(Setting::LastItemFolder, to);
        // The dialog is accepted before the question below, so the answer does not decide whether
        // this item is stored.
        accept();

        const QString oldTo = m_oldDestination.trimmed();
        const int id = itemNumber();
        // The offer is made only for a stored item whose non-empty destination really changed, and
        // only when other items share the old destination; Yes points them all to the new one.
        if (!oldTo.isEmpty() && oldTo != to && id != 0) {
            Recordset& table = *m_ctx.job.table;
            const QList<qint32> others = DestinationChange::otherItemsWithDestination(table, oldTo, id);
            if (!others.isEmpty() &&
                m_ctx.ui.messageBox(
                    m_ctx.tr(
                        u"Der Zielpfad wurde geändert. Sollen die restlichen Einträge im Auftrag, die auf \"%1\" verweisen, ebenfalls auf \"%2\" gesetzt werden?"_s,
                        {oldTo, to}),
                    vb::YesNo | vb::Question, title) == vb::Yes)
                DestinationChange::retarget(table, others, to);
        }
        return true;
    } catch (const QvError& error) {
        // The error is shown, and the result is whether the dialog has already closed: an error
        // after accept still counts as saved.
        m_ctx.ui.messageBox(u"cmdAdd_Click: "_s + error.description(), vb::Critical, title);
        return isHidden();
    }
}

void ItemEditorDialog::toolbarClick(EditorCommand command)
{
    // Set before saving so that, once exec returns, the caller knows which neighbour to open.
    m_command = command;
    setUpdatesEnabled(false);
    // When nothing changed, saveItem rejects and returns false, but the hidden dialog still counts
    // as closed, so the command is kept.
    const bool closed = saveItem() || isHidden();
    setUpdatesEnabled(true);
    if (!closed)
        m_command = EditorCommand::Nothing; // the dialog stays open: a later save must not move on
}

// setCurrentIndex emits currentChanged only for a different index, so for the tab already on show
// loadTab is called directly, which reloads the tree. An unknown key does nothing.
void ItemEditorDialog::selectTab(const QString& key)
{
    for (int index = 0; index < tabs->count(); ++index) {
        if (tabs->tabBar()->tabData(index).toString() != key)
            continue;
        if (tabs->currentIndex() == index)
            loadTab(index);
        else
            tabs->setCurrentIndex(index);
        return;
    }
}

void ItemEditorDialog::showTreeInfo(const QString& text)
{
    tvFiles->hide();
    lblInfoIncludeExclude->setText(text);
    lblInfoIncludeExclude->show();
}

void ItemEditorDialog::loadTab(int index)
{
    if (tabs->tabBar()->tabData(index).toString() != TabFiles)
        return;
    const QString from = txtSource->text().trimmed();
    if (from.isEmpty()) {
        showTreeInfo(m_ctx.tr(u"Setzen Sie zuerst ein Verzeichnis als Quelle!"_s));
        return;
    }
    if (!folderExists(from)) {
        showTreeInfo(m_ctx.tr(u"Der Versuch, das Verzeichnis zu laden, schlug fehl: %1"_s,
                              {m_ctx.tr(u"Pfad nicht gefunden"_s)}));
        return;
    }
    if (itemNumber() == 0) {
        // A new item has no number for its exclusion rows yet: it is saved, and the caller stores it and opens
        // it again. It counts as changed, so that the save stores it rather than closing as cancelled.
        showTreeInfo(QString());
        m_dataChanged = true;
        setUpdatesEnabled(false);
        // If the save fails a check, the dialog stays open on the general tab and no command is
        // set.
        const bool saved = saveItem();
        setUpdatesEnabled(true);
        // Again makes ItemEditing store the item and reopen it on this tab, where it now has a
        // number.
        if (saved)
            m_command = EditorCommand::Again;
        return;
    }
    lblInfoIncludeExclude->hide();
    tvFiles->show();
    // nullptr loads the top level; true ticks each node the item's exclusions do not exclude.
    loadFolderTree(nullptr, true);
}

bool ItemEditorDialog::loadFolderTree(QTreeWidgetItem* parentNode, bool loadChecked)
{
    WaitCursor wait;
    // Blocked so that setCheckState on the new nodes does not reach nodeTickChanged as if the user
    // had ticked them.
    const QSignalBlocker blocker(tvFiles);
    QString folder = txtSource->text().trimmed();
    // The parent's key without its leading "*" is the path relative to the source: key
    // "*docs/2020" under source "C:/data" lists "C:/data/docs/2020". At the top level the whole
    // tree is cleared and rebuilt.
    if (parentNode)
        folder = joinPath(folder, parentNode->data(0, KeyRole).toString().mid(1));
    else
        tvFiles->clear();
    try {
        // The exclusion set of this item, read from the job again for every level.
        auto row = m_ctx.job.table->clone();
        row->find(JobColumn::IdBackup + u'=' + QString::number(itemNumber()));
        m_exclusions.prepareItemExclusions(m_ctx, *row);
        const SourceFolderListing listing = SourceFolderListing::read(folder);
        // Keys start with "*" at the top level and add "/name" below a parent: "*docs", then
        // "*docs/2020".
        const QString keyPrefix = parentNode ? parentNode->data(0, KeyRole).toString() + u'/' : u"*"_s;
        const auto addNode = [&](const QString& name, bool isFolder) {
            auto* node = parentNode ? new QTreeWidgetItem(parentNode) : new QTreeWidgetItem(tvFiles);
            const QString key = keyPrefix + name;
            node->setText(0, name);
            node->setData(0, KeyRole, key);
            node->setData(0, TagRole, isFolder ? FolderTag : FileTag);
            node->setIcon(0, isFolder ? folderIcon() : treeIcon(u"text-x-generic"_s, QStyle::SP_FileIcon));
            // A node is ticked only when its parent's load asks for ticks and the exclusions do
            // not exclude its key, so an unticked folder gives unticked children.
            const bool ticked = loadChecked && !m_exclusions.isExcludedByItem(key, false);
            node->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
            // Folder nodes get a placeholder so that they can be expanded before their content is
            // loaded.
            if (isFolder)
                addPlaceholder(node);
        };
        // Folders are listed before files.
        for (const QString& name : listing.folders)
            addNode(name, true);
        for (const QString& name : listing.files)
            addNode(name, false);
        return true;
    } catch (const QvError& error) {
        m_ctx.ui.messageBox(
            m_ctx.tr(u"Der Versuch, das Verzeichnis zu laden, schlug fehl: %1"_s, {error.description()}), vb::Critical,
            m_ctx.tr(u"%Productname%"_s));
        // False tells nodeExpanded to put the placeholder back.
        return false;
    }
}

void ItemEditorDialog::nodeExpanded(QTreeWidgetItem* node)
{
    setUpdatesEnabled(false);
    // The tree is disabled while it loads so that nothing else is ticked or expanded meanwhile;
    // the current item is put back afterwards.
    tvFiles->setEnabled(false);
    QTreeWidgetItem* selected = tvFiles->currentItem();
    {
        // Changing the icon emits itemChanged, which nodeTickChanged would take for the user's
        // tick.
        const QSignalBlocker blocker(tvFiles);
        node->setIcon(0, treeIcon(u"folder-open"_s, QStyle::SP_DirOpenIcon));
    }
    if (hasUnloadedContent(node)) {
        // The placeholder is removed so that the loaded children take its place; they are ticked
        // only when the expanded node itself is ticked.
        delete node->takeChild(0);
        if (!loadFolderTree(node, node->checkState(0) == Qt::Checked)) {
            const QSignalBlocker blocker(tvFiles);
            addPlaceholder(node); // expanding it again tries again
        }
    }
    tvFiles->setEnabled(true);
    tvFiles->setCurrentItem(selected);
    tvFiles->setFocus();
    setUpdatesEnabled(true);
}

void ItemEditorDialog::nodeCollapsed(QTreeWidgetItem* node)
{
    // Blocked for the same reason as in nodeExpanded: the icon change must not count as a tick.
    const QSignalBlocker blocker(tvFiles);
    node->setIcon(0, folderIcon());
}

void ItemEditorDialog::nodeTickChanged(QTreeWidgetItem* node, int column)
{
    // Changes made by the program are made with the tree's signals blocked: this is the user's tick.
    if (column != 0 || isPlaceholder(node))
        return;
    // Any tick change made by the user marks the form changed, so Save stores it.
    m_dataChanged = true;
    WaitCursor wait;
    tvFiles->setUpdatesEnabled(false);
    Recordset& table = *m_ctx.job.table;
    const QString key = node->data(0, KeyRole).toString();
    const int id = itemNumber();
    // A key cut to fit its field would exclude another folder: such a tick is refused and shown as it was.
    const auto refuseTooLong = [&](const QString& tooLong, Qt::CheckState previous) {
        {
            const QSignalBlocker blocker(tvFiles);
            node->setCheckState(0, previous);
        }
        tvFiles->setUpdatesEnabled(true);
        m_ctx.ui.messageBox(m_ctx.tr(u"Der Pfad ist zu lang (höchstens %1 Bytes):[newline]%2"_s,
                                     {QString::number(PathFieldWidth), tooLong}),
                            vb::Exclamation, m_ctx.tr(u"%Productname%"_s));
    };
    // Unticking writes one exclusion row for the key and unticks the loaded subtree. When the key
    // does not fit, the tick is put back and nothing else changes.
    if (node->checkState(0) != Qt::Checked) {
        if (!ItemExclusionRows::addItemExclusion(table, key, id))
            return refuseTooLong(key, Qt::Checked);
        checkSubItems(node, false);
    } else {
        // The unticked nodes beside the node and beside each of its ancestors keep rows of their own when the
        // ancestors come back in.
        QStringList uncheckedBeside;
        // Example: ticking "*a/b/c" collects the unticked siblings of c under b and of b under a;
        // top-level nodes have no parent, so the siblings of a are not collected.
        for (QTreeWidgetItem* level = node; level->parent(); level = level->parent()) {
            QTreeWidgetItem* parent = level->parent();
            for (int i = 0; i < parent->childCount(); ++i) {
                QTreeWidgetItem* other = parent->child(i);
                if (other != level && !isPlaceholder(other) && other->checkState(0) != Qt::Checked)
                    uncheckedBeside.append(other->data(0, KeyRole).toString());
            }
        }
        // A non-empty result is the key that did not fit; the node is then put back to unticked
        // and the ancestors stay as they were.
        if (const QString tooLong = ItemExclusionRows::nodeTicked(table, key, uncheckedBeside, id); !tooLong.isEmpty())
            return refuseTooLong(tooLong, Qt::Unchecked);
        {
            const QSignalBlocker blocker(tvFiles);
            // All ancestors are ticked too, because a ticked node's folders are included again.
            for (QTreeWidgetItem* ancestor = node->parent(); ancestor; ancestor = ancestor->parent())
                ancestor->setCheckState(0, Qt::Checked);
        }
        checkSubItems(node, true);
    }
    tvFiles->setUpdatesEnabled(true);
    // The node stays selected and in view after the updates come back on.
    tvFiles->setCurrentItem(node);
    tvFiles->scrollToItem(node);
    tvFiles->setFocus();
}

void ItemEditorDialog::checkSubItems(QTreeWidgetItem* node, bool checked)
{
    // A folder whose content is not loaded yet is left alone; when nodeExpanded later loads its
    // children, they take their ticks from the folder's own state.
    if (hasUnloadedContent(node))
        return;
    const QSignalBlocker blocker(tvFiles);
    const Qt::CheckState state = checked ? Qt::Checked : Qt::Unchecked;
    node->setCheckState(0, state);
    for (int i = 0; i < node->childCount(); ++i) {
        node->child(i)->setCheckState(0, state);
        checkSubItems(node->child(i), checked);
    }
}
