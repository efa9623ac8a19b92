#include "FaultRun.h"
#include "LoopBtrfs.h"

#include <QtTest>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 PageSize = 4096;
constexpr qint64 WordsPerPage = PageSize / qint64(sizeof(quint64));

// Whether the file has data and all of it lies in extents shared with another file (a clone's).
bool allExtentsShared(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    constexpr quint32 MostExtents = 64;
    std::vector<quint64> buffer((sizeof(fiemap) + MostExtents * sizeof(fiemap_extent)) / sizeof(quint64) + 1);
    auto* request = reinterpret_cast<fiemap*>(buffer.data());
    request->fm_length = FIEMAP_MAX_OFFSET;
    request->fm_flags = FIEMAP_FLAG_SYNC;
    request->fm_extent_count = MostExtents;
    const bool mapped = ::ioctl(fd, FS_IOC_FIEMAP, request) == 0;
    ::close(fd);
    if (!mapped || request->fm_mapped_extents == 0)
        return false;
    for (quint32 i = 0; i < request->fm_mapped_extents; ++i)
        if ((request->fm_extents[i].fe_flags & FIEMAP_EXTENT_SHARED) == 0)
            return false;
    return true;
}

// A program that keeps writing a file through a shared memory mapping, as a database does: pass after pass it
// writes the pass's number into the first word of each page in turn. At any one moment the file holds some
// number n in its first pages and n - 1 in the others.
class MappingWriter {
public:
    explicit MappingWriter(const QString& path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        struct stat st {};
        if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
            return;
        m_size = qint64(st.st_size);
        void* map = ::mmap(nullptr, size_t(m_size), PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
        if (map == MAP_FAILED)
            return;
        m_words = static_cast<quint64*>(map);
        m_thread = std::thread([this] { write(); });
    }
    ~MappingWriter()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_words)
            ::munmap(m_words, size_t(m_size));
        if (m_fd >= 0)
            ::close(m_fd);
    }
    MappingWriter(const MappingWriter&) = delete;
    MappingWriter& operator=(const MappingWriter&) = delete;

    bool writing() const { return m_words != nullptr; }
    // Waits until the writer has written count more passes than it has now.
    void waitForPasses(quint64 count) const
    {
        const quint64 until = m_passes.load() + count;
        while (m_passes.load() < until)
            std::this_thread::yield();
    }

private:
    void write()
    {
        for (quint64 pass = 1; !m_stop; ++pass) {
            for (qint64 page = 0; page < m_size / PageSize; ++page)
                std::atomic_ref<quint64>(m_words[page * WordsPerPage]).store(pass, std::memory_order_relaxed);
            m_passes = pass;
        }
    }

    int m_fd = -1;
    qint64 m_size = 0;
    quint64* m_words = nullptr;
    std::atomic<bool> m_stop = false;
    std::atomic<quint64> m_passes = 0;
    std::thread m_thread;
};

// Whether content is the writer's file as it was at one moment (numbers that never grow from page to page and
// differ by one at most); first is the number of its first page.
bool isOneMoment(const QByteArray& content, quint64& first)
{
    const auto wordAt = [&](qint64 page) {
        quint64 word;
        std::memcpy(&word, content.constData() + page * PageSize, sizeof word);
        return word;
    };
    const qint64 pages = content.size() / PageSize;
    first = wordAt(0);
    for (qint64 page = 1; page < pages; ++page)
        if (wordAt(page) > wordAt(page - 1))
            return false;
    return first - wordAt(pages - 1) <= 1;
}
} // namespace

// Copies on a file system that clones (btrfs in a loop image): large files are clones, made at one moment.
class TestReflinkCopy : public QObject {
    Q_OBJECT

private slots:
    // A database file written through a mapping during the whole run is saved as it was at one moment, a quiet
    // large file shares its data with the source, and a small file is copied.
    void largeFilesAreClonedAtOneMoment()
    {
        FaultRun f;
        LoopBtrfs btrfs(f.env.path(u"btrfs.img"_s), f.env.path(u"btrfs"_s));
        if (!btrfs.mounted())
            QSKIP(qPrintable(u"no btrfs to clone on: "_s + btrfs.whyNot()));
        const QString src = f.env.path(u"btrfs/quelle/"_s);
        const QString dst = f.env.path(u"btrfs/sicherung/"_s);
        QByteArray quiet(2 << 20, 'r');
        quiet[1 << 20] = 'R';
        FaultRun::writeFile(src + u"ruhig.bin"_s, quiet, 100);
        FaultRun::writeFile(src + u"klein.txt"_s, "klein", 100);
        const qint64 databaseSize = 12 << 20; // three chunks of a copy that is not a clone
        const QString database = FaultRun::writeFile(src + u"datenbank.bin"_s, QByteArray(databaseSize, '\0'), 100);
        f.addItem(src, dst);
        {
            MappingWriter writer(database);
            QVERIFY(writer.writing());
            writer.waitForPasses(1);
            // A copy made chunk by chunk lets the writer write between the chunks.
            FaultInjection::setHandler([&](FaultInjection::Point point, const QString& path) {
                if (point == FaultInjection::Point::CopyChunk && path.endsWith(u"/datenbank.bin"_s))
                    writer.waitForPasses(2);
                return 0;
            });
            const int exitCode = f.run();
            QCOMPARE(f.problems(), QStringList());
            QCOMPARE(exitCode, 0);
        }

        const QByteArray copy = TestEnv::readFile(dst + u"datenbank.bin"_s);
        QCOMPARE(copy.size(), databaseSize);
        quint64 first = 0;
        QVERIFY2(isOneMoment(copy, first), "the copy mixes pages of different moments");
        QVERIFY(first > 0); // taken while the writer wrote
        QCOMPARE(TestEnv::readFile(dst + u"ruhig.bin"_s), quiet);
        QVERIFY(allExtentsShared(dst + u"ruhig.bin"_s));
        QCOMPARE(TestEnv::readFile(dst + u"klein.txt"_s), "klein"_ba);
    }
};

QTEST_GUILESS_MAIN(TestReflinkCopy)
#include "tst_reflinkcopy.moc"
