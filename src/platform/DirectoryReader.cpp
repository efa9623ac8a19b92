/*
 * Lists one folder's entries. The path constructors encode the name and open it through
 * TrustedLinks::openFolder, then pass the descriptor to the descriptor constructor. That
 * constructor records errno on failure and hands the descriptor to fdopendir. next skips "." and
 * "..", decodes each name, and takes the type from d_type or from fstatat without following links.
 */
#include "platform/DirectoryReader.h"

#include "platform/TrustedLinks.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Maps a d_type value onto Kind. Any other value, including DT_UNKNOWN left over when fstatat
// failed, becomes Other.
DirectoryReader::Kind kindOf(unsigned char type)
{
    switch (type) {
    case DT_DIR:
        return DirectoryReader::Kind::Folder;
    case DT_REG:
        return DirectoryReader::Kind::File;
    case DT_LNK:
        return DirectoryReader::Kind::SymLink;
    case DT_FIFO:
    case DT_SOCK:
    case DT_CHR:
    case DT_BLK:
        return DirectoryReader::Kind::Special;
    default:
        return DirectoryReader::Kind::Other;
    }
}
} // namespace

DirectoryReader::DirectoryReader(const QString& folder) : DirectoryReader(QFile::encodeName(folder)) {}

DirectoryReader::DirectoryReader(const QByteArray& folder)
    : DirectoryReader(TrustedLinks::openFolder(folder, O_RDONLY | O_NONBLOCK))
{
}

DirectoryReader::DirectoryReader(int folderFd)
{
    if (folderFd < 0) {
        // errno still holds the failed open's reason, because nothing has run since.
        m_error = errno;
        return;
    }
    m_dir = ::fdopendir(folderFd);
    // On success the DIR owns the descriptor and closedir closes it. On failure it is closed here,
    // after errno has been saved.
    if (!m_dir) {
        m_error = errno;
        ::close(folderFd);
    }
}

DirectoryReader::~DirectoryReader()
{
    if (m_dir)
        ::closedir(m_dir);
}

bool DirectoryReader::next(Entry& entry)
{
    if (!m_dir)
        return false;
    while (const dirent* item = ::readdir(m_dir)) {
        const char* name = item->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        entry.rawName = QByteArray(name);
        // A fresh stateless decoder per entry, so an invalid name sets hasError for that name
        // only.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        entry.name = utf8.decode(entry.rawName);
        if (utf8.hasError())
            entry.name.clear();
        unsigned char type = item->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            // The call is relative to the folder's descriptor and does not follow a link, so a
            // link is reported as SymLink.
            if (::fstatat(::dirfd(m_dir), name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                type = IFTODT(st.st_mode);
        }
        entry.kind = kindOf(type);
        return true;
    }
    // Both the end of the folder and a readdir failure end here.
    return false;
}
