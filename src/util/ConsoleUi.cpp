#include "util/ConsoleUi.h"

#include <QDateTime>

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
    return vb::defaultAnswer(buttons);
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
