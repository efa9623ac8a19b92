#include "platform/DirectoryReader.h"

#include "platform/TrustedLinks.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

DirectoryReader::DirectoryReader(const QString& folder) : DirectoryReader(QFile::encodeName(folder)) {}

DirectoryReader::DirectoryReader(const QByteArray& folder)
    : DirectoryReader(TrustedLinks::openFolder(folder, O_RDONLY | O_NONBLOCK))
{
}

DirectoryReader::DirectoryReader(int folderFd)
{
    if (folderFd < 0) {
        m_error = errno;
        return;
    }
    m_dir = ::fdopendir(folderFd);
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
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        entry.name = utf8.decode(entry.rawName);
        if (utf8.hasError())
            entry.name.clear();
        unsigned char type = item->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(::dirfd(m_dir), name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : 0;
        }
        entry.kind = type == DT_DIR   ? Kind::Folder
                     : type == DT_REG ? Kind::File
                     : type == DT_LNK ? Kind::SymLink
                                      : Kind::Other;
        return true;
    }
    return false;
}
