#include "TestEnv.h"
#include "platform/LogonRegistration.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "scheduler/AutoStartRegistration.h"
#include "store/Recordset.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// A systemctl on PATH that notes its arguments and answers with the exit code in the file "answer".
class FakeSystemctl {
public:
    explicit FakeSystemctl(const TestEnv& env, int answer)
        : m_calls(env.path(u"systemctl.calls"_s)), m_savedPath(qgetenv("PATH"))
    {
        env.writeFile(u"fakebin/answer"_s, QByteArray::number(answer));
        const QString script =
            env.writeFile(u"fakebin/systemctl"_s, "#!/bin/sh\necho \"$*\" >> '" + m_calls.toUtf8() + "'\nexit $(cat '" +
                                                      env.path(u"fakebin/answer"_s).toUtf8() + "')\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(env.path(u"fakebin"_s)) + ':' + m_savedPath);
    }
    ~FakeSystemctl() { qputenv("PATH", m_savedPath); }
    QByteArray calls() const { return TestEnv::readFile(m_calls); }

private:
    QString m_calls;
    QByteArray m_savedPath;
};

void addDefinition(AppContext& ctx)
{
    appendAutoBackupColumns(*ctx.autoBackups);
    ctx.autoBackups->addNew();
    ctx.autoBackups->setField(AutoBackupColumn::Id, 1);
    ctx.autoBackups->setField(AutoBackupColumn::File, u"/jobs/a.qvb"_s);
}
} // namespace

class TestAutoStart : public QObject {
    Q_OBJECT
private slots:
    void userUnitWhereTheServiceManagerAnswers();
    void autostartEntryOtherwise();
    void nothingInServiceModeOrWithoutDefinitions();
    void anExistingUnitStaysUnlessItsProgramIsGone();
};

// The unit starts the program with "/silent" in the graphical session, is enabled, the manager reloads, and an
// autostart entry of an earlier registration goes (else the instance would start twice).
void TestAutoStart::userUnitWhereTheServiceManagerAnswers()
{
    TestEnv env;
    FakeSystemctl systemctl(env, 0);
    addDefinition(*env.ctx);
    const QString entry = LogonRegistration::autostartEntryPath(env.ctx->programTitle);
    env.writeFile(entry.mid(env.path().size() + 1), "[Desktop Entry]\n");
    const QString program = env.path(u"bin/my qvsafe %1"_s);

    registerAutoStart(*env.ctx, program);

    const QByteArray unit = TestEnv::readFile(LogonRegistration::userUnitPath());
    const QByteArray execStart =
        QByteArray("\nExecStart=\"") + program.toUtf8().replace("%", "%%") + QByteArray("\" \"/silent\"\n");
    QVERIFY2(unit.contains(execStart), unit);
    QVERIFY(unit.contains("WantedBy=graphical-session.target"));
    QCOMPARE(QFileInfo(LogonRegistration::userUnitLinkPath()).symLinkTarget(), LogonRegistration::userUnitPath());
    QVERIFY(!QFile::exists(entry));
    QCOMPARE(systemctl.calls(), "--user show-environment\n--user daemon-reload\n");
    // Registered again at the next start, the program in place: nothing changed, so the manager is not made to
    // reload every unit.
    QFile::setPermissions(env.writeFile(u"bin/my qvsafe %1"_s, "#!/bin/sh\n"), QFile::ReadOwner | QFile::ExeOwner);
    registerAutoStart(*env.ctx, program);
    QCOMPARE(systemctl.calls(), "--user show-environment\n--user daemon-reload\n--user show-environment\n");
}

void TestAutoStart::autostartEntryOtherwise()
{
    TestEnv env;
    FakeSystemctl systemctl(env, 1);
    addDefinition(*env.ctx);
    registerAutoStart(*env.ctx, u"/opt/qvsafe/bin/qvsafe"_s);

    const QByteArray entry = TestEnv::readFile(LogonRegistration::autostartEntryPath(env.ctx->programTitle));
    QVERIFY2(entry.contains("Exec=/opt/qvsafe/bin/qvsafe /silent"), entry);
    QVERIFY(!QFile::exists(LogonRegistration::userUnitPath()));
}

void TestAutoStart::nothingInServiceModeOrWithoutDefinitions()
{
    TestEnv env;
    FakeSystemctl systemctl(env, 0);
    registerAutoStart(*env.ctx, u"/usr/bin/qvsafe"_s); // no definition
    addDefinition(*env.ctx);
    env.ctx->serviceMode = true;
    registerAutoStart(*env.ctx, u"/usr/bin/qvsafe"_s);

    QVERIFY(!QFile::exists(LogonRegistration::userUnitPath()));
    QVERIFY(!QFile::exists(LogonRegistration::autostartEntryPath(env.ctx->programTitle)));
    QCOMPARE(systemctl.calls(), QByteArray());
}

// A unit the user may have edited is never changed; one whose program no longer exists is written anew, so a
// moved installation does not silently stop the automatic backups.
void TestAutoStart::anExistingUnitStaysUnlessItsProgramIsGone()
{
    TestEnv env;
    FakeSystemctl systemctl(env, 0);
    addDefinition(*env.ctx);
    const QString unitFile = LogonRegistration::userUnitPath().mid(env.path().size() + 1);
    const QByteArray edited = "[Service]\nExecStart=/bin/sh -c 'sleep 9; exec qvsafe /silent'\n";
    env.writeFile(unitFile, edited);
    registerAutoStart(*env.ctx, u"/usr/bin/qvsafe"_s);
    QCOMPARE(TestEnv::readFile(LogonRegistration::userUnitPath()), edited);

    env.writeFile(unitFile, "[Service]\nExecStart=\"/gone/qvsafe\" \"/silent\"\n");
    registerAutoStart(*env.ctx, u"/usr/bin/qvsafe"_s);
    QVERIFY(TestEnv::readFile(LogonRegistration::userUnitPath()).contains("ExecStart=\"/usr/bin/qvsafe\""));
}

QTEST_GUILESS_MAIN(TestAutoStart)
#include "tst_autostart.moc"
