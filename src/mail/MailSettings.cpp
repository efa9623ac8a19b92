/*
 * Moves the mail settings between the registry and a plain struct, keeping the SMTP password in
 * the stored-password store rather than among the text settings. It also clears a job's own log
 * recipient when the program-wide recipients change, and turns the server setting text into an
 * SmtpServer with host, port and TLS mode.
 */
#include "mail/MailSettings.h"

#include "store/CurrentJob.h"
#include "store/JobItems.h"
#include "store/JobProperties.h"
#include "store/Settings.h"
#include "store/StoredPasswords.h"

using namespace Qt::StringLiterals;

MailSettings MailSettings::load(Registry& registry)
{
    const Settings settings(registry);
    MailSettings mail;
    mail.from = settings.text(Setting::LogMailFrom);
    // Every stored semicolon becomes a comma here, and save writes the commas back.
    mail.to = settings.text(Setting::LogMailTo).replace(u';', u',');
    mail.server = settings.text(Setting::SmtpServer);
    mail.user = settings.text(Setting::SmtpUser);
    mail.password = StoredPasswords::read(registry, StoredPassword::Smtp);
    mail.encoding = settings.number(Setting::MailEncoding);
    mail.authenticate = settings.isOn(Setting::SmtpAuth);
    mail.secure = settings.isOn(Setting::SmtpSsl);
    return mail;
}

void MailSettings::save(Registry& registry) const
{
    Settings settings(registry);
    settings.setText(Setting::LogMailFrom, from);
    settings.setText(Setting::LogMailTo, to);
    settings.setText(Setting::SmtpServer, server);
    settings.setText(Setting::SmtpUser, user);
    StoredPasswords::store(registry, StoredPassword::Smtp, password);
    settings.setNumber(Setting::MailEncoding, encoding);
    settings.setOn(Setting::SmtpAuth, authenticate);
    settings.setOn(Setting::SmtpSsl, secure);
}

bool dropOtherJobRecipient(CurrentJob& job, const QString& recipients)
{
    Recordset& table = *job.table;
    taskProperty(table, u"LOGMAIL"_s, {}); // the cursor on the properties row, Eof without one
    if (table.eof())
        return false;
    // The job's own recipient list. An empty one already follows the program-wide setting, and one
    // equal to the new recipients needs no change.
    const QString own = table.field(JobColumn::sOption2).toString();
    if (own.isEmpty() || own == recipients)
        return false;
    table.setField(JobColumn::sOption2, QString());
    job.changed = true;
    return true;
}

std::optional<SmtpServer> smtpServerOf(const QString& setting, bool secure)
{
    QString text = setting.trimmed();
    SmtpServer server;
    if (text.startsWith(u"smtps://"_s, Qt::CaseInsensitive)) {
        server.implicitTls = true;
        text = text.mid(8);
    } else if (text.startsWith(u"smtp://"_s, Qt::CaseInsensitive)) {
        text = text.mid(7);
    }
    if (text.endsWith(u'/'))
        text.chop(1);
    QString port;
    if (text.startsWith(u'[')) { // [v6 address] or [v6 address]:port
        const qsizetype close = text.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        // After the bracket only nothing or ":port" may follow, so "[::1]:2525" gives host "::1"
        // and port 2525.
        port = text.mid(close + 1);
        if (!port.isEmpty() && !port.startsWith(u':'))
            return std::nullopt;
        port = port.mid(1);
        text = text.mid(1, close - 1);
    } else if (text.count(u':') == 1) {
        port = text.section(u':', 1);
        text = text.section(u':', 0, 0);
    }
    if (text.isEmpty() || text.contains(u' ') || text.contains(u'/'))
        return std::nullopt;
    server.host = text;
    server.port = server.implicitTls ? 465 : 25;
    if (!port.isEmpty()) {
        bool ok = false;
        server.port = port.toInt(&ok);
        if (!ok || server.port < 1 || server.port > 65535)
            return std::nullopt;
    }
    server.implicitTls = server.implicitTls || server.port == 465;
    server.requireTls = secure;
    return server;
}
