#pragma once

#include <QDateTime>
#include <QString>

// The key of one message-window row: "key=" + a unique text (the date as yyyymmdd, the whole seconds since
// midnight and a random number below 100000000), ";backuptermination=yes" for the end-of-run message, and
// ";type=" + the message type.

// The type of a message-window row (RunMessage::kind); it decides the row's extra button.
enum class MessageType { Plain = 0, MailNotSent = 1 }; // MailNotSent: the log e-mail could not be sent

namespace MessageKey {
QString make(const QDateTime& now, quint32 random, bool endOfRun, MessageType type);
// A key with a fresh random number.
QString make(const QDateTime& now, bool endOfRun, MessageType type);
bool isEndOfRun(const QString& key);
// The type of a message's kind code; Plain for a code this program does not know.
MessageType typeOfCode(int code);
// The message type of a key; Plain when the key names none or a type this program does not know.
MessageType typeOf(const QString& key);
} // namespace MessageKey
