#include "engine/VerifyList.h"

#include "engine/BackupFile.h"

#include <QtEndian>

namespace {
// The largest record read back; an object text holds four paths at most.
constexpr qint64 MaxRecordBytes = 1 << 20;
} // namespace

VerifyList::VerifyList() = default;

VerifyList::~VerifyList() = default;

void VerifyList::append(const BackupFile& file)
{
    BackupFile entry = file;
    entry.encryptionPassword.clear();
    const QByteArray text = entry.toText().toUtf8();
    QByteArray record(4, '\0');
    qToLittleEndian<qint32>(qint32(text.size() - 1), record.data());
    record += text;
    m_file.append(record);
}

void VerifyList::rewind()
{
    m_readPosition = 0;
}

std::optional<QString> VerifyList::next()
{
    // Only what was appended is read: bytes someone added to the file are no records.
    char lengthBytes[4];
    if (atEnd() || !m_file.readAt(lengthBytes, 4, m_readPosition))
        return std::nullopt;
    const qint64 length = qint64(qFromLittleEndian<qint32>(lengthBytes)) + 1;
    if (length < 1 || length > MaxRecordBytes || m_readPosition + 4 + length > size())
        return std::nullopt;
    QByteArray text(length, Qt::Uninitialized);
    if (!m_file.readAt(text.data(), length, m_readPosition + 4))
        return std::nullopt;
    m_readPosition += 4 + length;
    return QString::fromUtf8(text);
}
