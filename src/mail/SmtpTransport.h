#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// How to reach one SMTP server.
struct SmtpServer {
    QString host;
    int port = 25;
    bool implicitTls = false; // SMTPS: TLS from the first byte
    bool requireTls = false;  // without it STARTTLS is still used whenever the server offers it
    bool authenticate = false;
    QString user;
    QString password;
};

// What the envelope carries: the sender and recipient addresses, and the message text.
struct SmtpEnvelope {
    QString from;
    QStringList to;
    QByteArray message;
};

// Hands one message to an SMTP server.
class SmtpTransport {
public:
    virtual ~SmtpTransport() = default;
    // Whether secure connections can be made at all.
    virtual bool hasTls() const = 0;
    // Sends; the error text when the server could not be reached or refused the message.
    virtual std::optional<QString> send(const SmtpServer& server, const SmtpEnvelope& envelope) = 0;
};
