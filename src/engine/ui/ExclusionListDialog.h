#pragma once

#include <QDialog>

class AppContext;
class QTreeWidget;

// The list of excluded files and types: in job mode the current job's patterns, in global mode the patterns
// of the setting "ExcludedFiles" and the entries of "DontSayFailuresAbout". Unticked entries are removed
// when the list is saved.
class ExclusionListDialog : public QDialog {
    Q_OBJECT

public:
    ExclusionListDialog(AppContext& ctx, QWidget* owner);

    // Fills the list: the job's patterns (taskOption) or the global lists. Resets the change flag.
    void loadList(bool taskOption);
    // Writes the ticked entries back: the job's pattern rows, or the two settings.
    void saveList();

    bool taskMode() const { return m_taskMode; }
    bool m_changed = false; // an entry was ticked, unticked or added

    // Shows the list modally; returns m_changed.
    static bool showList(AppContext& ctx, QWidget* owner, bool taskOption);

    void done(int result) override;

private:
    enum class EntryKind { Exclusion, DontSay };
    void addEntry(const QString& text, EntryKind kind);
    void addClicked();
    void okClicked();

    AppContext& m_ctx;
    QTreeWidget* m_lvwFiles;
    bool m_taskMode = false;
    bool m_loading = false;
};
