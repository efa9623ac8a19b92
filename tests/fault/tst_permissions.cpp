#include "FaultRun.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
constexpr uid_t Nobody = 65534;

void giveToNobody(const QString& path)
{
    QVERIFY(::chown(QFile::encodeName(path).constData(), Nobody, Nobody) == 0);
}
} // namespace

// Sources that the user running the backup may not read. Tests run as root, who may read everything: the
// real program runs as another user (setpriv) here.
class TestPermissions : public QObject {
    Q_OBJECT

private slots:
    void unreadableSourcesAreReportedAndTheRestIsBackedUp()
    {
        const QString setpriv = QStandardPaths::findExecutable(u"setpriv"_s);
        if (::geteuid() != 0 || setpriv.isEmpty())
            QSKIP("running the program as another user needs root and setpriv");
        FaultRun f;
        const QString dst = f.env.path(u"dst/"_s);
        FaultRun::writeFile(f.src + u"lesbar.txt"_s, "lesbar", 0);
        const QString secret = FaultRun::writeFile(f.src + u"geheim.txt"_s, "geheim", 0);
        FaultRun::writeFile(f.src + u"Verschlossen/drin.txt"_s, "drin", 0);
        QVERIFY(QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(
            QFile::setPermissions(f.src + u"Verschlossen"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QDir().mkpath(dst));
        f.addItem(f.src, dst);
        const QString job = f.env.path(u"Rechte.qvb"_s);
        QVERIFY(SaveBackupSet(f.ctx(), job));
        // The other user may enter the test's folders, and write where the program writes.
        QVERIFY(
            QFile::setPermissions(f.env.path(), QFile::permissions(f.env.path()) | QFile::ReadOther | QFile::ExeOther));
        for (const QString& folder : {u"dst"_s, u"home"_s, u"config"_s, u"data"_s, u"runtime"_s, u"tmp"_s})
            giveToNobody(f.env.path(folder));

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(u"DISPLAY"_s);
        environment.remove(u"WAYLAND_DISPLAY"_s);
        process.setProcessEnvironment(environment);
        process.start(setpriv, {u"--reuid=%1"_s.arg(Nobody), u"--regid=%1"_s.arg(Nobody), u"--clear-groups"_s, u"--"_s,
                                QStringLiteral(QV_BINARY_DIR "/bin/qvsafe"), u"/start"_s, job, u"--console"_s});
        QVERIFY(process.waitForFinished(30000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 2); // files failed, no other error
        QVERIFY2(err.contains(u"Konnte nicht kopiert werden:\n"_s + secret +
                              u"\n\nAuf die Datei kann nicht "
                              u"zugegriffen werden."_s),
                 qPrintable(err));
        QVERIFY2(err.contains(u"Der Ordner kann nicht gelesen werden"_s), qPrintable(err));
        QCOMPARE(FaultRun::filesBelow(dst), QStringList{u"lesbar.txt"_s});
    }
};

QTEST_GUILESS_MAIN(TestPermissions)
#include "tst_permissions.moc"
