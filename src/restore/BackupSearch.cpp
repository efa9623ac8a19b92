/*
 * Walks a backup source depth-first and adds each matching file or folder as a flat root node of
 * the tree, matching on names and, when asked, on file content. searchBackup empties the tree and
 * starts at the location. searchFolder recurses through the sub-folders, and contentHolds scans an
 * open device block by block.
 */
#include "restore/BackupSearch.h"

#include "restore/BackupSource.h"
#include "restore/BackupTree.h"
#include "util/QvError.h"

#include <QFile>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 BlockSize = 8000;

// The file name in folder holds the text; a file that cannot be read holds nothing.
bool fileHolds(const ConfinedFolder& folder, const QString& name, const QString& text)
{
    // Any QvError raised while opening or reading counts as no hit, so one unreadable file does
    // not end the search.
    try {
        struct stat st {};
        QFile file;
        if (!file.open(folder.openRegular(name, st), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            return false;
        return contentHolds(file, text);
    } catch (const QvError&) {
        return false;
    }
}

bool searchFolder(BackupTree& tree, BackupSource& source, const QString& relative, const QString& text, bool inContent,
                  const bool& cancel)
{
    const auto entries = source.list(relative);
    // Builds the child paths: at the location "" gives "docs", and below it "docs" gives
    // "docs/a.txt".
    const QString prefix = relative.isEmpty() ? QString() : relative + u'/';
    ConfinedFolder folder;
    // The folder is opened only for a content search, so a search by name alone never opens it.
    if (inContent)
        folder = source.open(relative);
    for (const BackupSource::Entry& entry : entries) {
        if (cancel)
            return false;
        if (entry.kind == BackupSource::EntryKind::File &&
            (entry.name.contains(text, Qt::CaseInsensitive) || (inContent && fileHolds(folder, entry.name, text))))
            tree.addRoot(u'x' + prefix + entry.name, entry.name, BackupTree::Kind::File);
    }
    for (const BackupSource::Entry& entry : entries) {
        if (cancel)
            return false;
        if (entry.kind != BackupSource::EntryKind::Folder)
            continue;
        if (entry.name.contains(text, Qt::CaseInsensitive))
            tree.addRoot(u'x' + prefix + entry.name, entry.name, BackupTree::Kind::Folder);
        // The recursion sits inside the try, so only a failing sub-folder is dropped, while a
        // cancel still returns false up the whole chain. A failure to list the location itself
        // comes from the first list call, which no try guards.
        try {
            if (!searchFolder(tree, source, prefix + entry.name, text, inContent, cancel))
                return false;
        } catch (const QvError&) {
            // A folder that cannot be listed is passed over; the rest of the backup is still searched.
        }
    }
    return true;
}
} // namespace

bool searchBackup(BackupTree& tree, BackupSource& source, const QString& text, bool inContent, const bool& cancel)
{
    tree.clear();
    return searchFolder(tree, source, QString(), text, inContent, cancel);
}

bool contentHolds(QIODevice& content, const QString& text)
{
    if (text.isEmpty())
        return false;
    for (;;) {
        const QByteArray block = content.read(BlockSize);
        if (block.isEmpty())
            return false;
        // Text files made on Windows are often Windows-1252: the block is read both ways.
        if (QString::fromUtf8(block).contains(text, Qt::CaseInsensitive) ||
            QString::fromLatin1(block).contains(text, Qt::CaseInsensitive))
            return true;
    }
}
