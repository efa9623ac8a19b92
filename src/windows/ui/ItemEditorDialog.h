#pragma once

#include "engine/Exclusions.h"
#include "store/JobItems.h"

#include <QDialog>
#include <QString>

class AppContext;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

// The item editor: source, destination and options of one item of the job on the tab "allgemein", and on the
// tab "dateien" the tree of the source's sub-folders and files, whose unticked nodes are the item's exclusion
// rows (written into the job at once). The caller fills the dialog with loadFormFromRecord, shows it with
// exec() and, unless the source is empty afterwards (cancelled), writes it back with saveFormToRecord;
// then acts on m_command.
enum class EditorCommand { Nothing, Previous, Next, Again }; // Again: open the same item again

class ItemEditorDialog : public QDialog {
    Q_OBJECT
public:
    explicit ItemEditorDialog(AppContext& ctx, QWidget* parent = nullptr);
    ~ItemEditorDialog() override;

    QString m_oldDestination;                         // the destination when the dialog was opened
    bool m_encryptedBefore = false;                   // the item's copies were encrypted when the dialog was opened
    EditorCommand m_command = EditorCommand::Nothing; // what the caller does after saving
    bool m_dataChanged = false;                       // something was changed
    QTreeWidget* m_listView = nullptr; // the caller's item list: root items in job order, the item number
                                       // in Qt::UserRole of column 0

    bool encrypted() const;

    // Adjusts the controls to the source, the destination and the kind of source.
    void arrangeWindow();
    // Selects the tab "allgemein" or "dateien" and loads its page (also when it is selected already).
    void selectTab(const QString& key);
    // Loads the page of the tab with this index.
    void loadTab(int index);
    // Loads one level of the folder tree: the source folder's entries (parentNode null, after emptying the tree)
    // or the entries below parentNode. True when the level was loaded.
    bool loadFolderTree(QTreeWidgetItem* parentNode, bool loadChecked);
    // Ticks or unticks a node and everything loaded below it; parts not loaded yet are not touched.
    void checkSubItems(QTreeWidgetItem* node, bool checked);

    QString source() const;
    void setSource(const QString& path);
    QString destination() const;
    void setDestination(const QString& path);
    int itemNumber() const;
    void setItemNumber(int number); // 0 for a new item
    // Shows or hides the destination box with its label and button (the backup wizard decides the
    // destination itself); a hidden destination is not checked on saving.
    void setDestinationShown(bool shown);

    // Closing without saving empties the source box: the callers read that as "cancelled".
    void reject() override;
    // Hides the dialog with its result and keeps its size and position under "\forms".
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildGeneralPage(QWidget* page);
    void buildFilesPage(QWidget* page);
    void buildBottomLine(QVBoxLayout* layout);

    void addClicked();
    // Checks and saves the item; true when the dialog was closed by it.
    bool saveItem();
    void toolbarClick(EditorCommand command);
    void chooseSource();
    void chooseSingleFile();
    void chooseDestination();
    void notAvailableYet();
    void setDestinationFromMenu(const QString& path);
    bool destinationShown() const;
    SpecialSource specialSource() const;
    void arrangeToolbar();
    void showTreeInfo(const QString& text);
    // Stops a save on a path box: selects the tab "allgemein" and the box's text.
    void focusPathBox(QLineEdit* box);

    void nodeExpanded(QTreeWidgetItem* node);
    void nodeCollapsed(QTreeWidgetItem* node);
    void nodeTickChanged(QTreeWidgetItem* node, int column);

    AppContext& m_ctx;
    Exclusions m_exclusions; // the item's exclusion set for ticking the tree as it loads
    QString m_oldPath[2];    // last folder chosen for source and destination
    bool m_placed = false;   // the stored size and position were applied

    QTabWidget* tabs = nullptr;
    QLabel* lblSource = nullptr;
    QLabel* lblDestination = nullptr;
    QLineEdit* txtSource = nullptr;               // txtFields0
    QLineEdit* txtDestination = nullptr;          // txtFields1
    QToolButton* cmdAddPathSource = nullptr;      // cmdAddPath2
    QToolButton* cmdAddPathDestination = nullptr; // cmdAddPath3
    QCheckBox* chkFields = nullptr;
    QCheckBox* chkKeepVersions = nullptr;
    QCheckBox* chkCreateWholePath = nullptr;
    QCheckBox* chkEncryptFiles = nullptr;
    QCheckBox* chkZipFiles = nullptr;
    QCheckBox* chkActive = nullptr;
    QLineEdit* txtSpecialSource = nullptr;
    QLineEdit* txtAdditionalSourceInformation = nullptr;
    QLabel* lblId = nullptr;
    QLabel* lblInfoIncludeExclude = nullptr;
    QTreeWidget* tvFiles = nullptr;
    QAction* actUp = nullptr;
    QAction* actDown = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdClose = nullptr;
};
