/*
 * Checks FolderTree::remove in a scratch folder that init empties before each test. The cases are
 * a tree holding a link to an outside folder and a file with a non-UTF-8 name, a link standing
 * where the folder should be, a missing path, and a removal that its predicate tells to stop. Each
 * test then looks at what is left on disk.
 */
#include "platform/FolderTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Removing a folder tree: everything below goes, nothing a link points to.
class TestFolderTree : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString writeFile(const QString& relative)
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // Returns an empty string when the file cannot be made or fewer than the 7 bytes of
        // content are written, so callers test isEmpty.
        return file.open(QIODevice::WriteOnly) && file.write("content") == 7 ? path : QString();
    }

    static bool makeLink(const QString& target, const QString& link)
    {
        return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
    }

    // QFileInfo::exists follows links, so a link whose target is gone would read as absent;
    // isSymLink counts such a link too.
    static bool exists(const QString& path) { return QFileInfo(path).exists() || QFileInfo(path).isSymLink(); }

private slots:
    void init()
    {
        QVERIFY(dir.isValid());
        // The one QTemporaryDir lives as long as the test object, so its content is wiped and the
        // folder is made again to give each test an empty start.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
    }

    void removesEverythingButWhatLinksPointTo()
    {
        const QString kept = writeFile(u"outside/kept.txt"_s);
        QVERIFY(!kept.isEmpty());
        QVERIFY(!writeFile(u"tree/a.txt"_s).isEmpty());
        QVERIFY(!writeFile(u"tree/sub/deeper/b.txt"_s).isEmpty());
        QVERIFY(makeLink(dir.filePath(u"outside"_s), dir.filePath(u"tree/sub/to-outside"_s)));
        // A name that is no valid UTF-8 goes too.
        const QByteArray rawName = QFile::encodeName(dir.filePath(u"tree/sub"_s)) + "/bad-\xff-name";
        // Created through open(2) with the raw byte name.
        const int fd = ::open(rawName.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);

        QVERIFY(FolderTree::remove(dir.filePath(u"tree/"_s), [] { return true; }));
        QVERIFY(!exists(dir.filePath(u"tree"_s)));
        QVERIFY(QFileInfo::exists(kept));
    }

    void linkInTheFoldersPlaceGoesAsLink()
    {
        const QString kept = writeFile(u"outside/kept.txt"_s);
        QVERIFY(makeLink(dir.filePath(u"outside"_s), dir.filePath(u"tree"_s)));
        QVERIFY(FolderTree::remove(dir.filePath(u"tree"_s), [] { return true; }));
        QVERIFY(!exists(dir.filePath(u"tree"_s)));
        QVERIFY(QFileInfo::exists(kept));
    }

    void missingFolderIsRemovedAlready()
    {
        QVERIFY(FolderTree::remove(dir.filePath(u"none"_s), [] { return true; }));
    }

    void stopLeavesTheFolder()
    {
        QVERIFY(!writeFile(u"tree/a.txt"_s).isEmpty());
        QVERIFY(!writeFile(u"tree/sub/b.txt"_s).isEmpty());
        int asked = 0;
        // The predicate answers true on its first call and false from the second, so remove gives
        // up partway, returns false and leaves the folder in place.
        QVERIFY(!FolderTree::remove(dir.filePath(u"tree"_s), [&] { return ++asked < 2; }));
        QVERIFY(QFileInfo(dir.filePath(u"tree"_s)).isDir());
    }
};

QTEST_GUILESS_MAIN(TestFolderTree)
#include "tst_foldertree.moc"
