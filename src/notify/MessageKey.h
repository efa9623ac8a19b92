#pragma once

#include <QDateTime>
#include <QString>

// The key of one message-window row: "key=" + a unique text (the date as yyyymmdd, the whole seconds since
// midnight and a random number below 100000000), ";backuptermination=yes" for the end-of-run message, and
// ";type=" + the message type.
namespace MessageKey {
QString make(const QDateTime& now, quint32 random, bool endOfRun, int type);
// A key with a fresh random number.
QString make(const QDateTime& now, bool endOfRun, int type);
bool isEndOfRun(const QString& key);
// The message type of a key; 0 when the key names none.
int typeOf(const QString& key);
} // namespace MessageKey
