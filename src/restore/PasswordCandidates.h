#pragma once

#include "util/UiPort.h"

#include <QString>
#include <QStringList>

class AppContext;

// The passwords tried for encrypted copies, kept for as long as the program runs: the program's stored
// encryption password, two empty ones, and every password the user typed. A file is first tried with each
// candidate in turn; only when all are used up is the user asked (FilePasswordDialog, through the UI port).
class PasswordCandidates {
public:
    // The next password to try for file. When the candidates for this file are used up, asks the question and
    // adds the answer to the candidates (unless the user cancelled).
    FilePasswordAnswer askFilePassword(AppContext& ctx, const QString& file, const QString& question);

private:
    QStringList m_candidates;
    bool m_filled = false;
    qsizetype m_position = 0;
    QString m_lastFile;
};
