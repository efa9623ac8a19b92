/*
 * Keeps the rows of the message window and the count of warnings that decides when the window
 * appears. addMessage turns a RunMessage into a row with a fresh key. Removing the last row
 * through removeRow adds an information row first, so the list does not become empty that way.
 */
#include "notify/MessageList.h"

#include "engine/BackupFile.h"
#include "notify/MessageKey.h"
#include "util/QvError.h"

using namespace Qt::StringLiterals;

namespace {

// Any icon other than "information" counts as a warning, as does an information row flagged as
// one.
bool isWarning(const RunMessage& message)
{
    return message.iconWord != u"information"_s || message.warning;
}
} // namespace

bool MessageRow::isEndOfRun() const
{
    return MessageKey::isEndOfRun(key);
}

MessageType MessageRow::type() const
{
    return MessageKey::typeOf(key);
}

MessageAddOutcome MessageList::addMessage(const RunMessage& message, const MessageWindowRules::Settings& settings,
                                          RunMode runMode, bool runInProgress)
{
    const bool endOfRun = (message.buttons & vb::EndOfRunMessage) != 0;
    MessageRow row;
    row.key = MessageKey::make(message.time, endOfRun, MessageKey::typeOfCode(message.kind));
    row.time = message.time;
    row.text = message.text;
    row.iconWord = message.iconWord;
    if (!message.backupFileObject.isEmpty()) {
        // A damaged object text leaves the row without a file, as a row whose object is missing.
        try {
            BackupFile file;
            file.fromText(message.backupFileObject);
            row.fileObject = message.backupFileObject;
            row.sourceFile = file.sourcePath();
            row.destFile = file.destPath;
        } catch (const QvError&) {
        }
    }
    // A task file name is kept only on rows without a backup file.
    if (row.fileObject.isEmpty())
        row.taskFileName = message.taskFileName;
    m_rows.append(row);

    MessageAddOutcome outcome;
    // During a space calculation the window always shows, and the warning count is left unchanged.
    if (runMode == RunMode::SpaceCalculation) {
        outcome.window = MessageWindowRules::Window::Show;
        return outcome;
    }
    outcome.stopVisible = runMode == RunMode::Backup && runInProgress;
    outcome.allProblemsVisible = runMode == RunMode::FullCheck || runMode == RunMode::QuickCheck;
    const bool warning = isWarning(message);
    if (warning)
        ++m_warnings;
    // m_warnings counts over every message added so far, not only this one.
    outcome.window = MessageWindowRules::decide(settings, warning, endOfRun, m_warnings);
    return outcome;
}

void MessageList::addInformation(const QString& text, const QDateTime& time)
{
    MessageRow row;
    row.key = MessageKey::make(time, false, MessageType::Plain);
    row.time = time;
    row.text = text;
    row.iconWord = u"information"_s;
    m_rows.append(row);
}

int MessageList::rowOfKey(const QString& key) const
{
    for (int i = 0; i < rowCount(); ++i) {
        if (m_rows[i].key == key)
            return i;
    }
    return -1;
}

// File names differ by case on Linux: only the same path is the same file.
void MessageList::markSolved(const QString& sourceFile)
{
    for (MessageRow& row : m_rows) {
        if (row.hasFailedFile() && row.sourceFile == sourceFile)
            row.solved = true;
    }
}

void MessageList::removeSolved(const QString& informationText, const QDateTime& now)
{
    // The loop walks backwards so removals do not shift rows still to be visited.
    for (int i = rowCount() - 1; i >= 0; --i) {
        if (m_rows[i].solved)
            removeRow(i, informationText, now);
    }
}

bool MessageList::removeFirstAbout(const QString& sourceFile, const QString& informationText, const QDateTime& now)
{
    // Only the first matching row goes, and further rows about the same file stay.
    for (int i = 0; i < rowCount(); ++i) {
        if (m_rows[i].hasFailedFile() && m_rows[i].sourceFile == sourceFile) {
            removeRow(i, informationText, now);
            return true;
        }
    }
    return false;
}

void MessageList::removeRow(int index, const QString& informationText, const QDateTime& now)
{
    // The information row is appended before the last row goes. With one row, index 0 is removed
    // and the information row remains.
    if (rowCount() == 1)
        addInformation(informationText, now);
    m_rows.removeAt(index);
}
