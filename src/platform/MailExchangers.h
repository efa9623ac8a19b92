#pragma once

#include <QString>
#include <QStringList>

// Where mail for a domain is delivered when no server is set: the hosts of its MX records, lowest preference
// first; a domain without MX records receives its mail itself (its address record).
class MailExchangers {
public:
    virtual ~MailExchangers() = default;
    virtual QStringList hostsFor(const QString& domain) = 0;
};

// Asks the system's resolver (res_query).
class DnsMailExchangers final : public MailExchangers {
public:
    QStringList hostsFor(const QString& domain) override;
};
