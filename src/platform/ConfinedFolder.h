#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

#include <sys/types.h>

struct stat;

// A folder held open, and the folders below it reached name by name without following any symbolic link: a link
// planted below the folder is never entered, read through or written through. Restores write into such a
// folder and read the backup through one. Names are single file names: "", ".", "..", a "/" or a NUL are refused.
class ConfinedFolder {
public:
    // The folder at path, its path followed through trusted links only (TrustedLinks). With create, the missing
    // levels are made (with the process's usual mode) below the deepest level that exists, only after that one was
    // opened: nothing is ever made through a link that is refused. Throws QvError (errno mapped, with the path).
    static ConfinedFolder open(const QString& path, bool create);
    // The same with create, the missing levels made 0700 (until the caller gives them their rights); made receives
    // them, outermost first.
    static ConfinedFolder openMaking(const QString& path, std::vector<ConfinedFolder>& made);

    ConfinedFolder() = default;
    ~ConfinedFolder();
    ConfinedFolder(ConfinedFolder&& other) noexcept;
    ConfinedFolder& operator=(ConfinedFolder&& other) noexcept;
    ConfinedFolder(const ConfinedFolder&) = delete;
    ConfinedFolder& operator=(const ConfinedFolder&) = delete;

    int descriptor() const { return m_fd; }
    // A second handle of this folder. Throws QvError.
    ConfinedFolder duplicate() const;
    // The folder's path, for messages and for lookups that only choose names; ends with "/".
    const QString& path() const { return m_path; }

    // The folder name in this one; with create it is made (0700 until the caller gives it rights) when missing, and
    // made (when given) tells whether it was. A symbolic link or a file at name is refused. Throws QvError.
    ConfinedFolder folder(const QString& name, bool create, bool* made = nullptr) const;
    // Removes what is at name: a file or a symbolic link itself (never what it points to), a folder with
    // everything in it, never entering a link. Answers 0 or the errno of the first failure (the rest is still
    // removed); ECANCELED when goOn stopped it, ENOENT when nothing was there. Throws QvError 8000 for a name
    // that is no single file name.
    int remove(const QString& name, const std::function<bool()>& goOn) const;
    // Removes what is at name when it is not a folder (a file or a symbolic link itself); a folder put there is
    // left alone (EISDIR). Answers 0 or the errno. Throws QvError 8000 for a name that is no single file name.
    int removeFile(const QString& name) const;
    // Removes the folder name when nothing is in it. Answers 0 or the errno (ENOTEMPTY while it holds anything,
    // ENOTDIR for a file or a link). Throws QvError 8000 for a name that is no single file name.
    int removeEmptyFolder(const QString& name) const;
    // A new descriptor of the folder open for reading its entries (DirectoryReader takes it). Throws QvError.
    int openForListing() const;
    // The status of what is at name, a link not followed; false when nothing is there.
    bool status(const QString& name, struct stat& st) const;
    // Opens the regular file name for reading (never through a link); st receives its status. Throws QvError
    // (ELOOP's text for a link, 8000 for anything but a regular file).
    int openRegular(const QString& name, struct stat& st) const;
    // The target text of the symbolic link name. Throws QvError.
    QByteArray linkTarget(const QString& name) const;
    // Makes a symbolic link with target at name, under a temporary name first. replace: an entry at name is
    // replaced (itself, never what it points to); else an existing name throws 9816. Throws QvError.
    void placeLink(const QString& name, const QByteArray& target, bool replace) const;

    // A file being written into the folder (0600): without a name (O_TMPFILE) where the file system offers it,
    // else a part file (PartFile::createIn, locked). It gets its name only when complete, so that what was at the
    // name stays whole until then; it is removed when it is not put in place.
    class NewFile {
    public:
        explicit NewFile(const ConfinedFolder& folder); // throws QvError
        ~NewFile();
        NewFile(const NewFile&) = delete;
        NewFile& operator=(const NewFile&) = delete;

        int descriptor() const { return m_fd; }
        // Appends data. Throws QvError (errno mapped: 112 for a full disk).
        void write(const char* data, qint64 size);
        // Renames the file onto name. replace: an entry at name is replaced at once; else an existing name throws
        // 9816 "File exists already!". Throws QvError.
        void putInPlace(const QString& name, bool replace);

    private:
        // Gives the file made without a name (O_TMPFILE) its name.
        void placeUnnamed(const QString& name, bool replace);

        const ConfinedFolder& m_folder;
        QByteArray m_name; // empty while the file has no name
        int m_fd = -1;
        bool m_placed = false;
    };

private:
    ConfinedFolder(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}
    // open with create: the missing levels made with mode (the umask applies), each handed to made when given.
    static ConfinedFolder openCreating(const QString& path, mode_t mode, std::vector<ConfinedFolder>* made);
    // folder with the mode of a level made.
    ConfinedFolder level(const QString& name, bool create, mode_t mode, bool* made) const;
    // The name's bytes; throws QvError 8000 for a name that is no single file name.
    QByteArray checkedName(const QString& name) const;
    // Renames the temporary entry from onto name (replace or not). Throws QvError.
    void renameOnto(const QByteArray& from, const QString& name, bool replace) const;

    int m_fd = -1;
    QString m_path;
};
