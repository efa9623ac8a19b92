#pragma once

#include "engine/LogMailer.h"

#include <QString>
#include <memory>
#include <optional>

class AppContext;
class MailExchangers;
class SmtpTransport;
struct SmtpServer;

// Sends the log with the stored mail settings: through the set server, or without one straight to each
// recipient domain's mail exchangers. Failures are told through the message call, never thrown: a mail that
// cannot be sent does not fail the run.
class SmtpLogMailer final : public LogMailer {
public:
    struct Options {
        int directDeliveryPort = 25; // the port of the mail exchangers
    };
    SmtpLogMailer(AppContext& ctx, std::unique_ptr<SmtpTransport> transport, std::unique_ptr<MailExchangers> exchangers,
                  Options options);
    ~SmtpLogMailer() override;

    void sendMail(const QString& body, const QString& subject, const QString& mailTo) override;

private:
    struct Mail;
    std::optional<QString> sendThroughServer(const SmtpServer& server, const Mail& mail);
    std::optional<QString> deliverDirectly(const Mail& mail);
    // The failure of a send, as the message window's row that offers the mail options.
    void tellFailure(const QString& recipients, const QString& error);

    AppContext& m_ctx;
    std::unique_ptr<SmtpTransport> m_transport;
    std::unique_ptr<MailExchangers> m_exchangers;
    Options m_options;
};

// The mailer of the program: libcurl and the system's resolver.
std::unique_ptr<LogMailer> makeSmtpLogMailer(AppContext& ctx);
