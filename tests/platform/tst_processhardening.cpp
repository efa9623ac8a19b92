// A process that holds a password leaves no core dump with it.

#include "TestEnv.h"
#include "platform/ProcessHardening.h"
#include "store/EncryptionPassword.h"

#include <QtTest>

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// Runs step in a child process (the protection cannot be undone) and answers its verdict.
bool inChild(const std::function<bool()>& step)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(step() ? 0 : 1);
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace

class TestProcessHardening : public QObject {
    Q_OBJECT

private slots:
    void aLoadedPasswordSwitchesCoreDumpsOff()
    {
        TestEnv env;
        QVERIFY(inChild([] { return !ProcessHardening::secretsProtected(); })); // nothing loaded yet
        QVERIFY(inChild([&env] {
            EncryptionPassword::read(env.ctx->registry); // none stored: nothing to protect
            return !ProcessHardening::secretsProtected();
        }));
        QVERIFY(inChild([&env] {
            EncryptionPassword::store(env.ctx->registry, u"geheim"_s);
            return ProcessHardening::secretsProtected();
        }));
    }
};

QTEST_GUILESS_MAIN(TestProcessHardening)
#include "tst_processhardening.moc"
