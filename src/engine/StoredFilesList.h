#pragma once

#include <QList>
#include <QString>

// The files a run copied, for the window "Dateien, die gesichert wurden": the first Limit files by name and
// folder, and whether more were copied than the list keeps.
class StoredFilesList {
public:
    static constexpr qsizetype Limit = 1000;

    struct Entry {
        QString name;
        QString folder; // without a closing "/" ("/" for a file in the root)
    };

    // At the start of a run: no files, no note.
    void clear();
    // One copied file (its full path).
    void add(const QString& filePath);

    const QList<Entry>& entries() const { return m_entries; }
    bool moreFiles() const { return m_moreFiles; }

private:
    QList<Entry> m_entries;
    bool m_moreFiles = false;
};
