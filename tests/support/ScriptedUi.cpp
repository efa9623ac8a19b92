/*
 * Answers each question from a queue the test filled and records what was asked. Message boxes,
 * the encryption password and the cancel-copy choice share the int queue, input boxes and file
 * passwords share the input queue, and both file dialogs and the job chooser share the file queue,
 * so answers must be queued in the order the code asks across those kinds.
 */
#include "ScriptedUi.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Counts the miss even when default answers are allowed, so a test can still check how many
// questions went unanswered.
void ScriptedUi::unexpected(const QString& what)
{
    ++unanswered;
    if (!allowDefaultAnswers)
        QTest::qFail(qPrintable(u"Unexpected question: "_s + what), __FILE__, __LINE__);
}

int ScriptedUi::messageBox(const QString& text, int buttons, const QString& title)
{
    int answer = vb::defaultAnswer(buttons);
    // A box whose button set is OK-only takes its default without a queued answer and is not
    // counted as unanswered; any other button set needs one.
    if (!m_answers.isEmpty())
        answer = m_answers.dequeue();
    else if ((buttons & 7) != vb::OKOnly)
        unexpected(text);
    boxes.append({text, buttons, title, answer});
    return answer;
}

std::optional<QString> ScriptedUi::inputBox(const QString& prompt, const QString&, const QString& defaultText)
{
    prompts << prompt;
    if (m_inputs.isEmpty()) {
        unexpected(prompt);
        return defaultText;
    }
    return m_inputs.dequeue();
}

QString ScriptedUi::nextFile()
{
    if (m_files.isEmpty()) {
        unexpected(u"a file or job chooser"_s);
        return {};
    }
    return m_files.dequeue();
}

QString ScriptedUi::openFileDialog(const FileDialogRequest& request)
{
    fileDialogs << request;
    return nextFile();
}

QString ScriptedUi::saveFileDialog(const FileDialogRequest& request)
{
    fileDialogs << request;
    return nextFile();
}

QString ScriptedUi::chooseJob(const QString& jobFolder, bool)
{
    chooserFolders << jobFolder;
    return nextFile();
}

int ScriptedUi::askEncryptionPassword()
{
    passwordQuestions << QString();
    if (m_answers.isEmpty()) {
        unexpected(u"the encryption password"_s);
        return 2;
    }
    return m_answers.dequeue();
}

FilePasswordAnswer ScriptedUi::askFilePassword(const QString& file, const QString& question)
{
    passwordQuestions << question + u'|' + file;
    if (m_inputs.isEmpty()) {
        unexpected(question + u' ' + file);
        return {QString(), true, false};
    }
    const std::optional<QString> text = m_inputs.dequeue();
    // A queued nullopt gives the same answer as having no queued input at all, the cancel the
    // header names as the default.
    if (!text)
        return {QString(), true, false};
    return {*text, false, false};
}

CancelCopyChoice ScriptedUi::askCancelCopy(const QString& destinationFile)
{
    cancelCopyFiles << destinationFile;
    if (m_answers.isEmpty()) {
        unexpected(u"cancel the copy of "_s + destinationFile);
        return CancelCopyChoice::DeleteFile;
    }
    return static_cast<CancelCopyChoice>(m_answers.dequeue());
}
