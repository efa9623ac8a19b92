#pragma once

#include <QString>

// Sends a run's log by mail. The implementation reports its own failures through showMessage.
class LogMailer {
public:
    virtual ~LogMailer() = default;

    // One mail with the log as body; mailTo is the recipients text (commas between several).
    virtual void sendMail(const QString& body, const QString& subject, const QString& mailTo) = 0;
};
