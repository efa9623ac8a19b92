/*
 * Reads and makes symbolic links. target reads a link's text with a buffer that grows until the
 * text fits. make creates the new link under a random temporary name in the destination folder,
 * opened through TrustedLinks, then renames it over the place, so the place changes in one step.
 * removeOwnLink unlinks a path only when it is a link whose owner TrustedLinks accepts.
 */
#include "platform/LinkCopy.h"

#include "platform/ErrnoMap.h"
#include "platform/FaultInjection.h"
#include "platform/TrustedLinks.h"
#include "util/QvError.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A name beside the place while the link is made: ".qvb-XXXXXX.link".
QByteArray temporaryName()
{
    // sizeof counts the closing NUL, hence the bound of 62 letters.
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name(".qvb-");
    for (int i = 0; i < 6; ++i)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return name + ".link";
}

// Closes a descriptor when it goes.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};
} // namespace

namespace LinkCopy {

std::optional<QByteArray> target(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    QByteArray buffer(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::readlink(name.constData(), buffer.data(), size_t(buffer.size()));
        if (length < 0)
            return std::nullopt;
        // readlink neither ends the text with NUL nor reports a cut: a 256-byte target fills the
        // 256-byte buffer exactly and is read again with 512.
        if (length < buffer.size()) {
            buffer.truncate(length);
            return buffer;
        }
        buffer.resize(buffer.size() * 2); // the text may have been cut: read it again with more room
    }
}

void make(const QString& place, const QByteArray& target, const std::function<void()>& beforeReplace)
{
    const qsizetype slash = place.lastIndexOf(u'/');
    // "a/b" gives folder "a" and name "b", "/b" gives "/" and "b", and a bare "b" gives "." and
    // "b".
    const QByteArray folderPath = slash > 0 ? QFile::encodeName(place.left(slash)) : QByteArray(slash == 0 ? "/" : ".");
    const QByteArray placeName = QFile::encodeName(place.mid(slash + 1));
    // Every later step works relative to this one descriptor, so the folder cannot be swapped
    // between making the link and renaming it.
    const Descriptor folder{TrustedLinks::openFolder(folderPath, O_PATH)};
    if (folder.fd < 0)
        ErrnoMap::throwSystemError(errno);
    QByteArray name;
    for (;;) {
        name = temporaryName();
        // EEXIST means the random name is taken, and a fresh name is drawn; EINTR also retries.
        if (::symlinkat(target.constData(), folder.fd, name.constData()) == 0)
            break;
        if (errno != EEXIST && errno != EINTR)
            ErrnoMap::throwSystemError(errno);
    }
    try {
        if (beforeReplace)
            beforeReplace();
        int err = FaultInjection::failure(FaultInjection::Point::ReplaceCopy, place);
        // renameat replaces whatever entry stands at place in one step.
        if (err == 0 && ::renameat(folder.fd, name.constData(), folder.fd, placeName.constData()) != 0)
            err = errno;
        if (err != 0)
            ErrnoMap::throwSystemError(err);
    } catch (...) {
        ::unlinkat(folder.fd, name.constData(), 0);
        throw;
    }
}

bool removeOwnLink(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // lstat looks at the link itself; the conditions are checked in order, so nothing is unlinked
    // unless every test before it passes.
    return ::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode) && TrustedLinks::isTrusted(st.st_uid) &&
           ::unlink(name.constData()) == 0;
}

} // namespace LinkCopy
