#pragma once

#include "mail/MailEncodings.h"
#include "mail/SmtpTransport.h"

#include <QString>
#include <optional>

class Registry;
struct CurrentJob;

// The stored mail settings of "\Einstellungen", the password in the clear.
struct MailSettings {
    QString from;
    QString to; // recipients, commas between them
    QString server;
    QString user;
    QString password;
    int encoding = MailEncodings::DefaultIndex;
    bool authenticate = false;
    bool secure = false;

    // The stored values; semicolons between recipients become commas.
    static MailSettings load(Registry& registry);
    // Throws QvError when no random salt can be had for the password.
    void save(Registry& registry) const;
};

// A job that names a recipient of its own other than recipients (the new program-wide ones) loses it, so that
// it follows the program-wide recipients from now on; returns whether the job changed (and marks it).
bool dropOtherJobRecipient(CurrentJob& job, const QString& recipients);

// The server of the "SMTP" setting: "host", "host:port", "[v6 address]:port", optionally after "smtp://" or
// "smtps://". Port 465 or "smtps://" is SMTPS (465 by default there, else 25); secure requires TLS. Nothing
// when the setting is empty or its port is no port.
std::optional<SmtpServer> smtpServerOf(const QString& setting, bool secure);
