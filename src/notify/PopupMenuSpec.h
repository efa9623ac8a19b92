#pragma once

#include <QList>
#include <QString>

// One entry of a pop-up menu.
struct PopupMenuEntry {
    QString key;     // returned instead of the caption when set ("<key>")
    QString caption; // with "&" access keys; a tab separates a right-aligned hint
    bool checked = false;
    bool disabled = false;

    bool isSeparator() const { return caption == QStringLiteral("-"); }
};

// A pop-up menu described by one text: entries separated by ",", each an optional run of up to four markers
// ("<key>", "*" default, "^" checked, "#" disabled) followed by the caption; "-" is a separator and "¦"
// becomes a tab.
class PopupMenuSpec {
public:
    explicit PopupMenuSpec(const QString& menuItems);

    const QList<PopupMenuEntry>& entries() const { return m_entries; }
    // The 1-based number of the default entry (the last one marked "*"); 0 when there is none.
    int defaultEntry() const { return m_defaultEntry; }

    // What choosing entry number (1-based) returns: its key, else its caption cut at the first tab and
    // without "&"; "" for 0 or a number outside the menu.
    QString resultFor(int number) const;

private:
    QList<PopupMenuEntry> m_entries;
    int m_defaultEntry = 0;
};
