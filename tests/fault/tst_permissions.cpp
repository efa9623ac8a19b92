#include "FaultRun.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
constexpr uid_t Nobody = 65534;
constexpr uid_t OtherUser = 1234;

void giveToNobody(const QString& path)
{
    QVERIFY(::chown(QFile::encodeName(path).constData(), Nobody, Nobody) == 0);
}

// What a folder shows the other users of the machine: its mode bits, owner and group, and its ACLs (access
// and default) as text.
struct FolderLook {
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    QString acls;
};

QString aclText(const QByteArray& path, acl_type_t type)
{
    acl_t acl = ::acl_get_file(path.constData(), type);
    if (!acl)
        return {};
    char* text = ::acl_to_any_text(acl, nullptr, ',', 0);
    const QString result = QString::fromUtf8(text);
    ::acl_free(text);
    ::acl_free(acl);
    return result;
}

FolderLook lookOf(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return {};
    return {st.st_mode & 07777, st.st_uid, st.st_gid,
            aclText(name, ACL_TYPE_ACCESS) + u" default "_s + aclText(name, ACL_TYPE_DEFAULT)};
}

QString describe(const QString& path, const FolderLook& look)
{
    return u"%1: %2 %3:%4 %5"_s.arg(path)
        .arg(look.mode, 4, 8, QChar(u'0'))
        .arg(look.owner)
        .arg(look.group)
        .arg(look.acls);
}

// Sets an ACL given as text ("u::rwx,u:1234:r-x,g::r-x,m::r-x,o::---"); false where the file system has none.
bool setAcl(const QString& path, acl_type_t type, const char* text)
{
    acl_t acl = ::acl_from_text(text);
    const bool ok = acl && ::acl_set_file(QFile::encodeName(path).constData(), type, acl) == 0;
    ::acl_free(acl);
    return ok;
}

void makeFolder(const QString& path, mode_t mode, uid_t owner, gid_t group)
{
    QVERIFY(QDir().mkpath(path));
    const QByteArray name = QFile::encodeName(path);
    QVERIFY(::chown(name.constData(), owner, group) == 0);
    QVERIFY(::chmod(name.constData(), mode) == 0);
}

// Runs the job file as the unprivileged user "nobody" with the real program ("/start", console); answers its
// exit code and what it wrote to stderr.
std::pair<int, QString> runAsNobody(const QString& setpriv, const QString& job)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    process.setProcessEnvironment(environment);
    process.start(setpriv, {u"--reuid=%1"_s.arg(Nobody), u"--regid=%1"_s.arg(Nobody), u"--clear-groups"_s, u"--"_s,
                            QStringLiteral(QV_BINARY_DIR "/bin/qvsafe"), u"/start"_s, job, u"--console"_s});
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return {-1, u"the program did not end normally"_s};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

// Lets nobody enter the test's folders and write where the program writes; the job is saved as Rechte.qvb.
QString prepareForNobody(FaultRun& f)
{
    const QString job = f.env.path(u"Rechte.qvb"_s);
    if (!saveBackupSet(f.ctx(), job))
        return {};
    QFile::setPermissions(f.env.path(), QFile::permissions(f.env.path()) | QFile::ReadOther | QFile::ExeOther);
    for (const QString& folder : {u"dst"_s, u"home"_s, u"config"_s, u"data"_s, u"runtime"_s, u"tmp"_s})
        giveToNobody(f.env.path(folder));
    return job;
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
        const QString job = prepareForNobody(f);
        QVERIFY(!job.isEmpty());

        const auto [exitCode, err] = runAsNobody(setpriv, job);
        QCOMPARE(exitCode, 2); // files failed, no other error
        // The reason names the rights that keep this user out, not a program holding the file.
        QVERIFY2(err.contains(u"Konnte nicht kopiert werden:\n"_s + secret +
                              u"\n\nKeine Berechtigung zum Lesen der Datei (root:root -rw-------)."_s),
                 qPrintable(err));
        QVERIFY2(err.contains(u"Der Ordner kann nicht gelesen werden"_s), qPrintable(err));
        QCOMPARE(FaultRun::filesBelow(dst), QStringList{u"lesbar.txt"_s});
    }

    // Folders the run creates in the destination are no more open than their source folders: a private
    // folder stays private, with its owner, also in the mirrored levels above the source.
    void createdFoldersTakeTheSourceFoldersModeAndOwner()
    {
        if (::geteuid() != 0)
            QSKIP("folders of other owners need root");
        FaultRun f;
        const QString dst = f.env.path(u"dst/"_s);
        const QString mirror = f.env.path(u"spiegel/"_s);
        struct Case {
            QString folder;
            mode_t mode;
            uid_t owner;
            gid_t group;
        };
        const QList<Case> cases = {
            {QString(), 0710, 0, 0},
            {u"Privat"_s, 0700, 0, 0},
            {u"Gruppe"_s, 0750, 0, 100},
            {u"Fremd"_s, 02770, OtherUser, OtherUser},
            {u"Fremd/.ssh"_s, 0700, OtherUser, OtherUser},
            {u"Geteilt"_s, 0750, 0, 0},
        };
        for (const Case& c : cases) {
            FaultRun::writeFile(f.src + c.folder + u"/datei.txt"_s, "Inhalt", 0);
            makeFolder(f.src + c.folder, c.mode, c.owner, c.group);
        }
        // A folder shared with one more user, also for what is made in it later; and a destination whose new
        // folders would inherit access for everyone.
        const char* shared = "u::rwx,u:1234:r-x,g::r-x,m::r-x,o::---";
        if (!setAcl(f.src + u"Geteilt"_s, ACL_TYPE_ACCESS, shared) ||
            !setAcl(f.src + u"Geteilt"_s, ACL_TYPE_DEFAULT, shared))
            QSKIP("the test's file system has no ACLs");
        QVERIFY(QDir().mkpath(mirror));
        QVERIFY(setAcl(mirror, ACL_TYPE_DEFAULT, "u::rwx,u:4321:rwx,g::rwx,m::rwx,o::rwx"));
        f.addItem(f.src, dst);
        JobItem mirrored;
        mirrored.backupFrom = f.src;
        mirrored.backupTo = mirror;
        mirrored.includeSubFolders = true;
        mirrored.checked = true;
        JobItems::addItem(*f.ctx().job.table, mirrored);

        QCOMPARE(f.run(), 0);
        QVERIFY2(f.problems().isEmpty(), qPrintable(f.problems().join(u'\n')));
        const QString mirroredSource = mirror + u"ROOT$"_s + f.src;
        QCOMPARE(FaultRun::filesBelow(dst).size(), cases.size());
        QCOMPARE(FaultRun::filesBelow(mirroredSource).size(), cases.size());
        QStringList compared = {u"/"_s};
        for (const QString& level : f.src.split(u'/', Qt::SkipEmptyParts))
            compared << compared.last() + level + u'/';
        for (const QString& level : compared)
            QCOMPARE(describe(level, lookOf(mirror + u"ROOT$"_s + level)), describe(level, lookOf(level)));
        for (const Case& c : cases) {
            const QString source = f.src + c.folder;
            QCOMPARE(describe(source, lookOf(dst + c.folder)), describe(source, lookOf(source)));
            QCOMPARE(describe(source, lookOf(mirroredSource + c.folder)), describe(source, lookOf(source)));
        }
    }

    // A run that cannot give a folder its source's owner (an ordinary user backing up another user's folder)
    // keeps the folder to itself.
    void foldersThatCannotTakeTheOwnerStayPrivate()
    {
        const QString setpriv = QStandardPaths::findExecutable(u"setpriv"_s);
        if (::geteuid() != 0 || setpriv.isEmpty())
            QSKIP("running the program as another user needs root and setpriv");
        FaultRun f;
        const QString dst = f.env.path(u"dst/"_s);
        FaultRun::writeFile(f.src + u"Offen/Unten/datei.txt"_s, "Inhalt", 0);
        makeFolder(f.src + u"Offen"_s, 0755, OtherUser, OtherUser);
        makeFolder(f.src + u"Offen/Unten"_s, 0775, OtherUser, OtherUser);
        QVERIFY(QDir().mkpath(dst));
        f.addItem(f.src, dst);
        const QString job = prepareForNobody(f);
        QVERIFY(!job.isEmpty());

        const auto [exitCode, err] = runAsNobody(setpriv, job);
        QVERIFY2(exitCode == 0, qPrintable(err));
        QCOMPARE(FaultRun::filesBelow(dst), QStringList{u"Offen/Unten/datei.txt"_s});
        for (const QString& folder : {u"Offen"_s, u"Offen/Unten"_s})
            QCOMPARE(describe(folder, lookOf(dst + folder)),
                     describe(folder, FolderLook{0700, Nobody, Nobody, u"user::rwx,group::---,other::--- default "_s}));
    }
};

QTEST_GUILESS_MAIN(TestPermissions)
#include "tst_permissions.moc"
