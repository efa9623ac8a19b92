/*
 * Builds one complete text mail ready for sending: From, To, Subject, Date, Message-ID and MIME
 * headers, then the body in base64. composeMail normalizes line ends, picks the body charset
 * through encodeBody, and leaves the header forms of names and addresses to MailAddresses.
 */
#include "mail/MailMessage.h"

#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {
struct EncodedBody {
    QByteArray bytes;
    QString charset;
};

// The body in the charset when the charset holds every character of it (tested by decoding it again),
// otherwise in UTF-8, so that no character of the log is lost.
EncodedBody encodeBody(const QString& body, const QString& charset)
{
    QStringEncoder encoder(charset.toLatin1().constData());
    if (encoder.isValid()) {
        QByteArray bytes = encoder.encode(body);
        QStringDecoder decoder(charset.toLatin1().constData());
        // Encoding and decoding back must both pass without error and give the same text;
        // otherwise UTF-8 is used and named in Content-Type.
        if (!encoder.hasError() && decoder.isValid() && QString(decoder.decode(bytes)) == body && !decoder.hasError())
            return {bytes, charset};
    }
    return {body.toUtf8(), u"utf-8"_s};
}

QString withCrLf(QString text)
{
    // Order matters: CRLF is reduced first so it is not doubled into "\r\r\n"; lone CRs become LF,
    // then every LF becomes CRLF.
    text.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    return text.replace(u"\n"_s, u"\r\n"_s);
}

QByteArray base64Lines(const QByteArray& bytes)
{
    const QByteArray encoded = bytes.toBase64();
    QByteArray result;
    // Base64 lines of at most 76 characters, each ended by CRLF.
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        result += encoded.mid(i, 76) + "\r\n";
    return result;
}

QByteArray rfc2822Date(const QDateTime& date)
{
    const QLocale c = QLocale::c();
    // Offset in minutes, e.g. +90 gives "+0130" and -300 gives "-0500"; the C locale keeps day and
    // month names in English.
    const int offset = date.offsetFromUtc() / 60;
    const QString zone = u"%1%2%3"_s.arg(offset < 0 ? u'-' : u'+')
                             .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
    return (c.toString(date, u"ddd, d MMM yyyy HH:mm:ss "_s) + zone).toLatin1();
}
} // namespace

QByteArray composeMail(const MailContent& content)
{
    const EncodedBody body = encodeBody(withCrLf(content.body), content.charset);
    QByteArray recipients;
    for (const Mailbox& mailbox : content.to)
        recipients += (recipients.isEmpty() ? "" : ",\r\n ") + MailAddresses::headerMailbox(mailbox);
    QString subject = content.subject;
    // Line breaks in the subject become spaces so that it cannot start another header line.
    subject.replace(u'\r', u' ').replace(u'\n', u' ');
    // A fresh UUID at the sender's domain.
    const QByteArray messageId = QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' +
                                 MailAddresses::domainOf(content.from.address).toLatin1();

    QByteArray mail;
    mail += "From: " + MailAddresses::headerMailbox(content.from) + "\r\n";
    mail += "To: " + recipients + "\r\n";
    mail += "Subject: " + MailAddresses::headerText(subject) + "\r\n";
    mail += "Date: " + rfc2822Date(content.date) + "\r\n";
    mail += "Message-ID: <" + messageId + ">\r\n";
    mail += "MIME-Version: 1.0\r\n";
    mail += "Content-Type: text/plain; charset=" + body.charset.toLatin1() + "\r\n";
    mail += "Content-Transfer-Encoding: base64\r\n";
    mail += "\r\n";
    mail += base64Lines(body.bytes);
    return mail;
}
