/*
 * Builds the string keys of message-window rows and reads back what they encode: whether a row is
 * the end-of-run message, and its message type.
 */
#include "notify/MessageKey.h"

#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace {
constexpr quint32 RandomLimit = 100000000;
const QString endOfRunPart = u";backuptermination=yes"_s;
const QString typePart = u";type="_s;
} // namespace

namespace MessageKey {
QString make(const QDateTime& now, quint32 random, bool endOfRun, MessageType type)
{
    const QDate date = now.date();
    const int day = date.year() * 10000 + date.month() * 100 + date.day();
    const int seconds = now.time().msecsSinceStartOfDay() / 1000;
    // Example: 13:05:09 gives 47109 seconds. The parts are joined with no separators or padding.
    QString key = u"key="_s + QString::number(day) + QString::number(seconds) + QString::number(random % RandomLimit);
    if (endOfRun)
        key += endOfRunPart;
    return key + typePart + QString::number(int(type));
}

QString make(const QDateTime& now, bool endOfRun, MessageType type)
{
    return make(now, QRandomGenerator::global()->bounded(RandomLimit), endOfRun, type);
}

bool isEndOfRun(const QString& key)
{
    return key.contains(endOfRunPart, Qt::CaseInsensitive);
}

MessageType typeOf(const QString& key)
{
    // The last ";type=" counts, read up to the next semicolon. Text that is no number reads as 0
    // and so as Plain.
    const qsizetype at = key.lastIndexOf(typePart, -1, Qt::CaseInsensitive);
    if (at < 0)
        return MessageType::Plain;
    return typeOfCode(key.mid(at + typePart.size()).section(u';', 0, 0).toInt());
}

MessageType typeOfCode(int code)
{
    // Only code 1 maps to MailNotSent.
    return code == int(MessageType::MailNotSent) ? MessageType::MailNotSent : MessageType::Plain;
}
} // namespace MessageKey
