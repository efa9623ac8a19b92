/*
 * Sends the run log by SMTP with the stored mail settings, either through the configured server
 * or, with none set, straight to the mail exchangers of the recipients' domains. sendMail checks
 * recipients, server and sender in that order and stops at a problem that leaves nothing to send.
 * sendThroughServer builds the envelope and message text for the transport, and deliverDirectly
 * wraps it over each exchanger host. Failures go out as messages through showMessage rather than
 * as exceptions.
 */
#include "mail/SmtpLogMailer.h"

#include "engine/AppContext.h"
#include "engine/ShowMessage.h"
#include "mail/CurlSmtpTransport.h"
#include "mail/MailAddresses.h"
#include "mail/MailMessage.h"
#include "mail/MailSettings.h"
#include "platform/MailExchangers.h"

#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace {
constexpr int PlainMessage = 0;
constexpr int MailNotSentMessage = 1; // the message window offers the mail options
} // namespace

// The parts of one log mail before the date is added. sendMail builds it once and copies it per
// recipient when delivering one by one.
struct SmtpLogMailer::Mail {
    Mailbox from;
    QList<Mailbox> to;
    QString subject;
    QString body;
    QString charset;
};

SmtpLogMailer::SmtpLogMailer(AppContext& ctx, std::unique_ptr<SmtpTransport> transport,
                             std::unique_ptr<MailExchangers> exchangers, Options options)
    : m_ctx(ctx), m_transport(std::move(transport)), m_exchangers(std::move(exchangers)), m_options(options)
{
}

SmtpLogMailer::~SmtpLogMailer() = default;

void SmtpLogMailer::sendMail(const QString& body, const QString& subject, const QString& mailTo)
{
    // A mail that cannot be sent is told with a warning, which does not make the run one with errors.
    const int errorsOfRun = m_ctx.run.backupErrors;
    // The guard puts the error count back on every return, early ones included.
    const auto keepErrorsOfRun = qScopeGuard([&] { m_ctx.run.backupErrors = errorsOfRun; });
    const MailSettings settings = MailSettings::load(m_ctx.registry);
    const QString recipients = mailTo.isEmpty() ? settings.to : mailTo;
    const QStringList pieces = MailAddresses::splitRecipients(recipients);
    if (pieces.isEmpty()) {
        tellFailure(recipients, m_ctx.tr(u"Es ist kein Empfänger angegeben."_s));
        return;
    }
    // A blank server setting means direct delivery, not an error. Only a non-blank setting that
    // smtpServerOf rejects stops the send.
    const bool hasServer = !settings.server.trimmed().isEmpty();
    std::optional<SmtpServer> server;
    if (hasServer) {
        server = smtpServerOf(settings.server, settings.secure);
        if (!server) {
            tellFailure(recipients, m_ctx.tr(u"Der SMTP-Server \"%1\" ist ungültig."_s, {settings.server}));
            return;
        }
        server->authenticate = settings.authenticate;
        server->user = settings.user;
        server->password = settings.password;
        // This is checked before any recipient is parsed, so a missing TLS library gives one
        // message and no mail at all.
        if ((server->requireTls || server->implicitTls) && !m_transport->hasTls()) {
            MessageRequest request;
            request.text = u"Failed to load SSL Mail library!"_s;
            request.buttons = vb::Exclamation;
            showMessage(m_ctx, request);
            return;
        }
    }

    QList<Mailbox> usable;
    QStringList unusable;
    for (const QString& piece : pieces) {
        const Mailbox mailbox = MailAddresses::parseRecipient(piece);
        if (MailAddresses::isUsableAddress(mailbox.address))
            usable << mailbox;
        else
            unusable << piece;
    }
    // Invalid recipients are told together in one message, but the usable ones still get the mail.
    if (!unusable.isEmpty())
        tellFailure(unusable.join(u", "_s), m_ctx.tr(u"Keine gültige E-Mail-Adresse."_s));
    if (usable.isEmpty())
        return;
    // An empty sender is the (first) recipient.
    const Mailbox from = settings.from.trimmed().isEmpty() ? usable.first() : MailAddresses::splitSender(settings.from);
    if (!MailAddresses::isUsableAddress(from.address)) {
        tellFailure(recipients, m_ctx.tr(u"Die Absender-Adresse \"%1\" ist ungültig."_s, {from.address}));
        return;
    }

    Mail mail{from, usable, subject, body, MailEncodings::charset(settings.encoding)};
    // deliverDirectly looks up only the first recipient's domain, so without a server several
    // recipients are sent one at a time. With a server all of them go in one envelope.
    const bool oneByOne = !hasServer && usable.size() > 1;
    if (!oneByOne) {
        const std::optional<QString> error = server ? sendThroughServer(*server, mail) : deliverDirectly(mail);
        if (error)
            tellFailure(recipients, *error);
        return;
    }
    for (const Mailbox& recipient : usable) {
        Mail single = mail;
        single.to = {recipient};
        if (const std::optional<QString> error = deliverDirectly(single)) {
            MessageRequest request;
            // These per-recipient failures use the plain kind, without the mail options, and each
            // failed recipient gets its own message.
            request.text = u"Failed to delivery LOG to "_s + recipient.address + u": "_s + *error;
            request.buttons = vb::Exclamation;
            request.kind = PlainMessage;
            showMessage(m_ctx, request);
        }
    }
}

std::optional<QString> SmtpLogMailer::sendThroughServer(const SmtpServer& server, const Mail& mail)
{
    SmtpEnvelope envelope;
    envelope.from = mail.from.address;
    for (const Mailbox& recipient : mail.to)
        envelope.to << recipient.address;
    // The envelope carries bare addresses while the message text gets the full mailboxes. The date
    // comes from the context clock.
    envelope.message = composeMail({mail.from, mail.to, mail.subject, mail.body, mail.charset, m_ctx.clock.now()});
    return m_transport->send(server, envelope);
}

// Without a server each recipient domain's exchangers are tried in their order until one takes the mail.
std::optional<QString> SmtpLogMailer::deliverDirectly(const Mail& mail)
{
    // Only the first recipient's domain is looked up. sendMail makes sure that, with several
    // recipients, this method gets them one at a time.
    const QString domain = MailAddresses::domainOf(mail.to.first().address);
    const QStringList hosts = m_exchangers->hostsFor(domain);
    if (hosts.isEmpty())
        return m_ctx.tr(u"Für die Domäne %1 ist kein Mailserver bekannt."_s, {domain});
    std::optional<QString> error;
    for (const QString& host : hosts) {
        SmtpServer server;
        server.host = host;
        // Each exchanger is reached on the port from Options with the other SmtpServer fields at
        // their defaults: no TLS demanded and no login.
        server.port = m_options.directDeliveryPort;
        error = sendThroughServer(server, mail);
        if (!error)
            return std::nullopt;
    }
    // When every host fails, the error of the last one tried is returned.
    return error;
}

void SmtpLogMailer::tellFailure(const QString& recipients, const QString& error)
{
    MessageRequest request;
    request.text = m_ctx.tr(u"Fehler beim senden der Email an '%1': %2"_s, {recipients, error});
    request.buttons = vb::Exclamation;
    request.kind = MailNotSentMessage;
    showMessage(m_ctx, request);
}

std::unique_ptr<LogMailer> makeSmtpLogMailer(AppContext& ctx)
{
    // Default Options, so exchangers are reached on port 25.
    return std::make_unique<SmtpLogMailer>(ctx, std::make_unique<CurlSmtpTransport>(),
                                           std::make_unique<DnsMailExchangers>(), SmtpLogMailer::Options{});
}
