#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A display name and an address, as a sender or one recipient is written ("Name <address>" or "address").
struct Mailbox {
    QString name;
    QString address;
};

namespace MailAddresses {
// The sender text split into name and address: with a "<", the name is the text before it and the address
// the text from it on, otherwise the whole text is the address; both trimmed of blanks, ",", ";", "<", ">"
// and quotes.
Mailbox splitSender(const QString& sender);

// The recipients of a recipients text: split at commas and semicolons outside double quotes, each trimmed
// of blanks, commas and semicolons; empty pieces dropped.
QStringList splitRecipients(const QString& recipients);

// One recipient ("Name <address>", "\"Name, Two\" <address>" or "address") as name and address.
Mailbox parseRecipient(const QString& recipient);

// Whether an address can go into the envelope: local part "@" domain, printable ASCII without blanks,
// brackets, quotes or separators (so that no text can reach the server as a command of its own).
bool isUsableAddress(const QString& address);

// The domain of an address (after its last "@").
QString domainOf(const QString& address);

// A header word: the text as it is when it is printable ASCII, else RFC 2047 encoded words (UTF-8, base64),
// each at most 75 characters, separated by folding white space.
QByteArray headerText(const QString& text);

// A mailbox for the From and To headers: the name quoted or encoded as needed, then "<address>".
QByteArray headerMailbox(const Mailbox& mailbox);
} // namespace MailAddresses
