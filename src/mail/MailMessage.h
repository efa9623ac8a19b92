#pragma once

#include "mail/MailAddresses.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// One plain-text mail as it goes to the server.
struct MailContent {
    Mailbox from;
    QList<Mailbox> to;
    QString subject;
    QString body;
    QString charset; // the body's charset; a body it cannot hold whole goes as UTF-8
    QDateTime date;
};

// The message text (headers and a base64 body, CRLF line ends).
QByteArray composeMail(const MailContent& content);
