/*
 * Builds a private environment for one test: the six variables are saved, pointed at fresh
 * subfolders of a temporary directory, and restored when the object goes, with an AppContext made
 * on top of them.
 */
#include "TestEnv.h"

#include "platform/AppFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const char* const vars[] = {"HOME",   "XDG_CONFIG_HOME",    "XDG_DATA_HOME", "XDG_RUNTIME_DIR",
                            "TMPDIR", "QV_SYSTEM_STATE_DIR"};
}

TestEnv::TestEnv()
{
    for (int i = 0; i < 6; ++i)
        m_savedVars[i] = qgetenv(vars[i]);
    const QString root = m_dir.path();
    for (const char* sub : {"home", "config", "data", "runtime", "tmp", "varlib"})
        QDir().mkpath(root + u'/' + QString::fromLatin1(sub));
    // The runtime folder is the user's own, as the session manager makes it.
    QFile::setPermissions(root + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + QStringLiteral("/runtime")));
    qputenv("TMPDIR", QFile::encodeName(root + QStringLiteral("/tmp")));
    qputenv("QV_SYSTEM_STATE_DIR", QFile::encodeName(root + QStringLiteral("/varlib")));
    restartContext();
}

TestEnv::~TestEnv()
{
    // The context goes before the variables are restored, so while it is torn down they still
    // point into the temporary directory.
    ctx.reset();
    for (int i = 0; i < 6; ++i) {
        // A null value means the variable was unset at the start, so it is removed rather than set
        // to an empty string.
        if (m_savedVars[i].isNull())
            qunsetenv(vars[i]);
        else
            qputenv(vars[i], m_savedVars[i]);
    }
}

void TestEnv::restartContext()
{
    // The old context is destroyed before the new one is built, so two contexts never exist at
    // once.
    ctx.reset();
    ctx = std::make_unique<AppContext>(ui, clock, RegistryFiles::standard(), AppFolders::programFolder());
}

QString TestEnv::path(const QString& relative) const
{
    // An empty relative gives the root itself, without a trailing slash.
    return relative.isEmpty() ? m_dir.path() : m_dir.path() + u'/' + relative;
}

QString TestEnv::writeFile(const QString& relative, const QByteArray& content) const
{
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    // When the file cannot be opened nothing is written, and the path is still returned.
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return full;
}

QByteArray TestEnv::readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
