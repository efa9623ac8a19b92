#pragma once

#include <QString>

class ZipComponent;

// Telling the packed copies this program wrote from zip files of the user's that lie in a backup as copies of their
// own: a plain item backs "report.pdf.zip" up as it is, beside "report.pdf". Every packed copy carries the mark as
// its archive comment; a copy packed before there was a mark is known by its times instead.
namespace PackedCopyMark {

// The archive comment of a packed copy.
QString comment();

// What shows that an opened archive is a packed copy.
enum class Evidence {
    None,   // not exactly one entry, or neither of the two below
    Times,  // no mark, but the entry's time is the archive file's own modification time (to the two seconds and the
            // local time the zip format keeps): packing gives both the source's time, while a zip made by hand is
            // mostly written later than the file it holds. A copy packed before there was a mark has only this.
    Marked, // the mark
};
// archiveModified: the archive file's modification time, in seconds since the epoch.
Evidence evidenceOf(const ZipComponent& zip, qint64 archiveModified);

// Equal names, case ignored, a "?" in name standing for any character: how an entry's name is matched.
bool namesMatch(const QString& candidate, const QString& name);

// Whether the file at archivePath is a packed copy of a file called fileName: an archive of one entry of that name
// with the mark, or with the times while no plain copy of fileName lies beside it (a zip of the user's, written in
// the second the file it holds was saved, beside that file's own copy). A link, a pipe or anything else that is no
// regular file is none (nothing is read through a link, nothing waited for), and so is no readable archive.
bool isPackedCopyOf(const QString& archivePath, const QString& fileName);

// Whether something other than a packed copy is at path: a copy of its own, beside which a ".zip" of its name is
// no packed copy unless it carries the mark. A packed copy there ("a.txt.zip" beside "a.txt.zip.zip") is none.
bool holdsPlainCopy(const QString& path);

} // namespace PackedCopyMark
