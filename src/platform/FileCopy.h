#pragma once

#include <QString>

#include <vector>

struct stat;

// Copies a file's content with the kernel (copy_file_range, which clones on btrfs/XFS), falling back to
// read/write where the kernel copy is not available. The holes of a sparse source stay holes in the copy.
namespace FileCopy {
// Whether a file's data takes fewer blocks than its size: it has holes, which a copy keeps.
bool isSparse(const struct stat& status);

// The content of one open file copied into another, chunk by chunk, each byte to the same offset. Only the
// data of a sparse source is copied (SEEK_DATA/SEEK_HOLE); its holes stay unwritten. out must be empty.
class ContentCopy {
public:
    // Copies at most size bytes (the source's size when it was opened: a file that keeps growing cannot hold the
    // copy for ever).
    ContentCopy(int in, int out, qint64 size, bool sparse);

    // Whether everything is copied (also when the source ended early).
    bool finished() const { return m_ended || m_position >= m_size; }
    // Copies the next chunk of at most maxBytes; answers its offset and length (length 0 when nothing was left).
    // Throws QvError (errno mapped).
    std::pair<qint64, qint64> copyChunk(qint64 maxBytes);
    // Gives the copy the source's size where the source ends in a hole. Throws QvError (errno mapped).
    void finish();

private:
    bool findData();
    qint64 transfer(qint64 wanted);

    int m_in;
    int m_out;
    qint64 m_size;
    bool m_sparse;
    qint64 m_position = 0;
    qint64 m_dataEnd = 0; // end of the stretch of data being copied (sparse sources)
    bool m_ended = false;
    bool m_kernelWorks = true;
    bool m_copiedAny = false;
    std::vector<char> m_buffer;
};

// Copies source onto dest (created or truncated). On failure dest may hold part of the content; the caller
// removes it. Throws QvError (errno mapped).
void copyFile(const QString& source, const QString& dest);
} // namespace FileCopy
