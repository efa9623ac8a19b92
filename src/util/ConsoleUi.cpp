#include "util/ConsoleUi.h"

#include <QDateTime>
#include <QList>

using namespace Qt::StringLiterals;

void ConsoleUi::print(const QString& text)
{
    QString line = text;
    line.replace(u"\r\n"_s, u"\n"_s);
    std::fputs(line.toUtf8().constData(), m_out);
    std::fputc('\n', m_out);
    std::fflush(m_out);
}

int ConsoleUi::messageBox(const QString& text, int buttons, const QString& title)
{
    print(title.isEmpty() ? text : title + u": "_s + text);
    // Nobody can free space or plug a disk in between: a retry would only fail again, for ever. A box that
    // would retry takes its way out instead.
    const int answer = vb::defaultAnswer(buttons);
    if (answer != vb::Retry)
        return answer;
    return vb::possibleAnswers(buttons).contains(vb::Cancel) ? vb::Cancel : vb::Abort;
}

std::optional<QString> ConsoleUi::inputBox(const QString& prompt, const QString& title, const QString& defaultText)
{
    print(title.isEmpty() ? prompt : title + u": "_s + prompt);
    return defaultText;
}

void ConsoleUi::addRunMessage(const RunMessage& message)
{
    print(message.time.toString(u"HH:mm:ss"_s) + u" ["_s + message.iconWord + u"] "_s + message.text);
}

int ConsoleUi::askEncryptionPassword()
{
    return 2;
}

FilePasswordAnswer ConsoleUi::askFilePassword(const QString& file, const QString& question)
{
    print(question + u" "_s + file);
    return {QString(), true, false};
}
