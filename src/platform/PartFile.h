#pragma once

#include <QByteArray>
#include <QString>

struct stat;

// A copy being written: ".qvb-XXXXXX.part" in the folder of its place, renamed over the place only when it is
// complete, so that a cancel, an error or a crash never leaves a cut file under the place's name.
// The folder is opened once (through trusted symbolic links only, TrustedLinks), and the part file is created,
// renamed and removed relative to it: a folder replaced by a symbolic link meanwhile is never written through. The
// writer holds an exclusive flock on the part file until it is in place or removed, so a part file that nobody holds
// was left by a process that ended before its copy was complete.
class PartFile {
public:
    // Creates the empty part file beside place. Throws QvError (errno mapped).
    explicit PartFile(const QString& place);
    ~PartFile(); // removes the part file unless it was put in place
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    // The part file, open for reading and writing.
    int descriptor() const { return m_fd; }
    // A path that opens the part file itself (its descriptor in /proc), for writers that take a path.
    const QString& path() const { return m_path; }
    // The status of what is at the place now (not following a link); false when nothing is there.
    bool placeStatus(struct stat& st) const;
    // A second descriptor of the part file (close-on-exec), for a writer whose own close reports deferred write
    // errors while the part file stays open and locked. Throws QvError (errno mapped).
    int duplicateDescriptor() const;
    // Empties the part file for another attempt. Throws QvError (errno mapped).
    void empty() const;
    // Takes the file at other (the result of an outside tool) as the part file. Throws QvError.
    void replaceWith(const QString& other);
    // Makes sure that the folder's path still leads to the folder the part file is in, before the caller
    // works on the place by its path (historizing the old copy). Throws QvError when it was replaced.
    void checkFolder() const;
    // Renames the part file over the place. Throws QvError.
    void putInPlace();

    // Whether name is that of a part file: those that nobody holds were left by a process that ended.
    static bool isPartFileName(const QByteArray& name);
    // ".qvb-XXXXXX" + suffix: a fresh name for an entry being made in a folder.
    static QByteArray temporaryName(const char* suffix);
    // Creates a new part file in the folder open as folderFd, locked as a writer holds it; name receives its
    // name. Answers the descriptor (read and write, close-on-exec), or -1 with errno set.
    static int createIn(int folderFd, QByteArray& name);

private:
    static void lock(int fd);

    int m_folder = -1;
    int m_fd = -1;
    QByteArray m_name;      // of the part file in the folder
    QByteArray m_placeName; // of the place in the folder
    QByteArray m_folderPath;
    QString m_path;
    QString m_place;
    bool m_placed = false;
};
