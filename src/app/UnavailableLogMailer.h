#pragma once

#include "engine/LogMailer.h"

class AppContext;

// Mailing the log needs the SMTP sender, which this version does not have yet: a run that is set to mail its
// log says so through the message call instead of pretending to have sent it.
class UnavailableLogMailer final : public LogMailer {
public:
    explicit UnavailableLogMailer(AppContext& ctx) : m_ctx(ctx) {}
    void sendMail(const QString& body, const QString& subject, const QString& mailTo) override;

private:
    AppContext& m_ctx;
};
