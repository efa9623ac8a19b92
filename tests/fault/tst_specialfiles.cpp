#include "FaultRun.h"

#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// A Unix socket bound at path; the socket stays open until the returned descriptor is closed.
int bindSocket(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(name.size()) >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
} // namespace

// Entries of a source that are no files: a FIFO (whose opening blocks until a writer comes), a socket, a device.
class TestSpecialFiles : public QObject {
    Q_OBJECT

private slots:
    void specialFilesAreSkippedWithOneMessagePerItem()
    {
        FaultRun f;
        const QString dst = f.env.path(u"dst/"_s);
        FaultRun::writeFile(f.src + u"a.txt"_s, "a", 0);
        FaultRun::writeFile(f.src + u"Unter/b.txt"_s, "b", 0);
        QStringList special = {f.src + u"Unter/rohr"_s, f.src + u"steckdose"_s};
        QVERIFY(::mkfifo(QFile::encodeName(special[0]).constData(), 0644) == 0);
        const int socket = bindSocket(special[1]);
        QVERIFY(socket >= 0);
        const auto closeSocket = qScopeGuard([socket] { ::close(socket); });
        if (::geteuid() == 0) {
            special << f.src + u"geraet"_s;
            QVERIFY(::mknod(QFile::encodeName(special[2]).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0);
        }
        f.addItem(f.src, dst);

        // A warning (exclamation icon) counts among the run's error messages: "/start" ends with 1.
        QCOMPARE(f.run(), 1);
        QCOMPARE(FaultRun::filesBelow(dst), (QStringList{u"Unter/b.txt"_s, u"a.txt"_s}));
        const QStringList problems = f.problems();
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems[0].startsWith(QString::number(special.size()) + u" Einträge der Quelle sind keine Dateien"_s),
                 qPrintable(problems[0]));
        QVERIFY2(std::any_of(special.begin(), special.end(),
                             [&](const QString& path) { return problems[0].endsWith(u'\n' + path); }),
                 qPrintable(problems[0]));
    }
};

QTEST_GUILESS_MAIN(TestSpecialFiles)
#include "tst_specialfiles.moc"
