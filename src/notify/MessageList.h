#pragma once

#include "engine/RunState.h"
#include "notify/MessageKey.h"
#include "notify/MessageWindowRules.h"
#include "util/UiPort.h"

#include <QDateTime>
#include <QList>
#include <QString>

// One message of the message window with the object passed along with it: a failed file (its object text,
// source and destination) or the job of the run.
struct MessageRow {
    QString key;
    QDateTime time;
    QString text;
    QString iconWord;   // "stop", "attention" or "information"
    QString fileObject; // BackupFile object text of a failed file; empty when the row has none
    QString sourceFile;
    QString destFile;
    QString taskFileName; // the run's job, when the row has no failed file
    bool solved = false;  // a retry copied the file: the row is removed

    bool hasFailedFile() const { return !fileObject.isEmpty(); }
    bool isEndOfRun() const;
    MessageType type() const;
};

// What the window does after a message was added.
struct MessageAddOutcome {
    MessageWindowRules::Window window = MessageWindowRules::Window::Keep;
    bool stopVisible = false;        // "S&top..."
    bool allProblemsVisible = false; // "&Alle Probleme beheben"
};

// The rows of the message window and its warning count, without widgets.
class MessageList {
public:
    // Adds a message of a run (or of the check wizard, or the space calculation) as the last row, counts it
    // as a warning when it is one, and answers whether the window shows or closes and which run buttons it
    // offers. runMode and runInProgress are the run's state at that moment.
    MessageAddOutcome addMessage(const RunMessage& message, const MessageWindowRules::Settings& settings, RunMode runMode,
                                 bool runInProgress);
    // Adds an information row without counting it and without the show rules.
    void addInformation(const QString& text, const QDateTime& time);

    int rowCount() const { return int(m_rows.size()); }
    const MessageRow& row(int index) const { return m_rows.at(index); }
    // The row with this key; -1 when there is none.
    int rowOfKey(const QString& key) const;

    // Warnings since the last reset: messages whose icon is not "information", and messages flagged as
    // warnings for silent mode.
    qint32 warningCount() const { return m_warnings; }
    void resetWarnings() { m_warnings = 0; }

    // Marks every row about this source file as solved.
    void markSolved(const QString& sourceFile);
    // Removes the solved rows. Before the last row goes, the information row informationText is added, so the
    // list is never left empty.
    void removeSolved(const QString& informationText, const QDateTime& now);
    // Removes the first row about this source file, with the same rule for the last row. Answers whether a
    // row was removed.
    bool removeFirstAbout(const QString& sourceFile, const QString& informationText, const QDateTime& now);

    // Drops every row (the window was closed).
    void clear() { m_rows.clear(); }

private:
    void removeRow(int index, const QString& informationText, const QDateTime& now);

    QList<MessageRow> m_rows;
    qint32 m_warnings = 0;
};
