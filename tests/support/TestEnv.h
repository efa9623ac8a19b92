#pragma once

#include "FakeClock.h"
#include "ScriptedUi.h"
#include "engine/AppContext.h"

#include <QTemporaryDir>
#include <memory>

// A throwaway world for one test: HOME, XDG_*, TMPDIR and the machine-wide folder point into a temporary
// directory; the program folder is the build tree's share/qvsafe/ (lang/ with the real language files).
class TestEnv {
public:
    TestEnv();
    ~TestEnv();

    QString path(const QString& relative = {}) const; // inside the temporary directory
    // The whole content of a file; empty when it cannot be read.
    static QByteArray readFile(const QString& path);
    // Writes a file (creating folders) and returns its path.
    QString writeFile(const QString& relative, const QByteArray& content) const;

    ScriptedUi ui;
    FakeClock clock;
    std::unique_ptr<AppContext> ctx;

    // A fresh context (as a new process start would make), on the same folders.
    void restartContext();

private:
    QTemporaryDir m_dir;
    QByteArray m_savedVars[6];
};
