/*
 * Splits sender and recipient texts into display names and addresses, checks addresses before they
 * go into the SMTP envelope, and turns names and other texts into header bytes. trimmedOf is the
 * shared helper that strips a set of characters from both ends, and the two printable tests decide
 * between raw, quoted and encoded header forms.
 */
#include "mail/MailAddresses.h"

using namespace Qt::StringLiterals;

namespace {
// Strips only the given characters, e.g. "<a@b>" with SenderTrim gives "a@b"; a text made only of
// them gives an empty string.
QString trimmedOf(const QString& text, QStringView characters)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && characters.contains(text[begin]))
        ++begin;
    while (end > begin && characters.contains(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

constexpr QStringView SenderTrim = u" \t,;<>\"'";
constexpr QStringView RecipientTrim = u" \t,;";

bool isPrintableAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

// Printable ASCII that needs no quotes in a display name (atoms and blanks).
bool isPlainPhrase(QStringView text)
{
    for (const QChar c : text) {
        // Each character is tested on its own, so one non-ASCII character or one of the listed
        // specials sends the name to quoting or encoding.
        if (!isPrintableAscii(QStringView(&c, 1)) || u"()<>[]:;@\\,.\""_s.contains(c))
            return false;
    }
    return true;
}
} // namespace

namespace MailAddresses {
Mailbox splitSender(const QString& sender)
{
    const qsizetype bracket = sender.indexOf(u'<');
    if (bracket < 0)
        return {QString(), trimmedOf(sender, SenderTrim)};
    return {trimmedOf(sender.left(bracket), SenderTrim), trimmedOf(sender.mid(bracket), SenderTrim)};
}

QStringList splitRecipients(const QString& recipients)
{
    QStringList pieces;
    QString current;
    bool quoted = false;
    for (const QChar c : recipients) {
        // Quotes stay in the piece and only switch whether "," and ";" split, so "\"Doe, J\"
        // <j@x>; a@y" gives two recipients.
        if (c == u'"')
            quoted = !quoted;
        if (!quoted && (c == u',' || c == u';')) {
            pieces << current;
            current.clear();
        } else {
            current += c;
        }
    }
    pieces << current;
    QStringList result;
    for (const QString& piece : pieces) {
        const QString recipient = trimmedOf(piece, RecipientTrim);
        if (!recipient.isEmpty())
            result << recipient;
    }
    return result;
}

Mailbox parseRecipient(const QString& recipient)
{
    // The last "<" is used so that one inside a quoted name does not split there; the address runs
    // to the next ">" or to the end.
    const qsizetype bracket = recipient.lastIndexOf(u'<');
    if (bracket < 0)
        return {QString(), trimmedOf(recipient, SenderTrim)};
    QString address = recipient.mid(bracket + 1);
    address = address.left(address.indexOf(u'>') < 0 ? address.size() : address.indexOf(u'>'));
    return {trimmedOf(recipient.left(bracket), SenderTrim), address.trimmed()};
}

bool isUsableAddress(const QString& address)
{
    const qsizetype at = address.lastIndexOf(u'@');
    // The last "@" needs at least one character before and after it.
    if (at <= 0 || at == address.size() - 1 || !isPrintableAscii(address))
        return false;
    for (const QChar c : address) {
        if (u" <>()[],;:\"\\"_s.contains(c))
            return false;
    }
    return !address.mid(at + 1).contains(u'@') && !address.mid(at + 1).startsWith(u'.');
}

QString domainOf(const QString& address)
{
    return address.mid(address.lastIndexOf(u'@') + 1);
}

QByteArray headerText(const QString& text)
{
    // Short printable ASCII passes as it is; anything else, even ASCII longer than 900 characters,
    // is encoded.
    if (isPrintableAscii(text) && text.size() <= 900) // header lines stay below the 998 characters a line may have
        return text.toLatin1();
    // Encoded words hold whole characters: at most 45 bytes of UTF-8 (60 in base64) each.
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken as one character so that no chunk splits it.
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray character = text.mid(i, length).toUtf8();
        // 45 bytes give 60 base64 characters; with the 12 of "=?UTF-8?B?" and "?=" that makes 72,
        // within 75.
        if (chunk.size() + character.size() > 45) {
            words << chunk;
            chunk.clear();
        }
        chunk += character;
        i += length;
    }
    words << chunk;
    QByteArray result;
    for (const QByteArray& word : words) {
        if (!result.isEmpty())
            result += "\r\n ";
        result += "=?UTF-8?B?" + word.toBase64() + "?=";
    }
    return result;
}

QByteArray headerMailbox(const Mailbox& mailbox)
{
    const QByteArray address = '<' + mailbox.address.toLatin1() + '>';
    if (mailbox.name.isEmpty())
        return address;
    // Plain phrases go as they are, other printable ASCII in quotes with "\" and "\"" escaped,
    // everything else as encoded words.
    if (isPlainPhrase(mailbox.name))
        return mailbox.name.toLatin1() + ' ' + address;
    if (isPrintableAscii(mailbox.name)) {
        QString quoted = mailbox.name;
        quoted.replace(u'\\', u"\\\\"_s).replace(u'"', u"\\\""_s);
        return '"' + quoted.toLatin1() + "\" " + address;
    }
    return headerText(mailbox.name) + ' ' + address;
}
} // namespace MailAddresses
