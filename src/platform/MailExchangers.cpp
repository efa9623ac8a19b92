/*
 * Looks up a domain's MX records with res_query, parses the answer section into (preference, host)
 * pairs, and answers the hosts in preference order. When there is no usable record, or the query
 * fails, the domain itself is the one host.
 */
#include "platform/MailExchangers.h"

#include <QUrl>

#include <algorithm>
#include <arpa/nameser.h>
#include <netinet/in.h>
#include <resolv.h>
#include <utility>
#include <vector>

QStringList DnsMailExchangers::hostsFor(const QString& domain)
{
    const QByteArray asciiDomain = QUrl::toAce(domain);
    if (asciiDomain.isEmpty())
        return {};
    unsigned char answer[NS_PACKETSZ * 8];
    const int length = res_query(asciiDomain.constData(), ns_c_in, ns_t_mx, answer, sizeof answer);
    std::vector<std::pair<int, QString>> exchangers;
    ns_msg message;
    if (length > 0 && ns_initparse(answer, length, &message) == 0) {
        const int count = ns_msg_count(message, ns_s_an);
        for (int i = 0; i < count; ++i) {
            ns_rr record;
            // MX data is a 16-bit preference followed by a name of at least one byte, so shorter
            // data cannot hold one.
            if (ns_parserr(&message, ns_s_an, i, &record) != 0 || ns_rr_type(record) != ns_t_mx ||
                ns_rr_rdlen(record) < 3)
                continue;
            const unsigned char* data = ns_rr_rdata(record);
            const int preference = ns_get16(data);
            char name[NS_MAXDNAME];
            if (dn_expand(ns_msg_base(message), ns_msg_end(message), data + 2, name, sizeof name) < 0)
                continue;
            exchangers.emplace_back(preference, QString::fromLatin1(name));
        }
    }
    if (exchangers.empty())
        return {domain}; // no MX: the domain's own address record
    // stable_sort keeps the resolver's order among records of equal preference.
    std::stable_sort(exchangers.begin(), exchangers.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList hosts;
    for (const auto& [preference, host] : exchangers) {
        // One null MX among the records empties the whole answer.
        if (host.isEmpty() || host == u".")
            return {}; // a null MX: the domain accepts no mail
        hosts << host;
    }
    return hosts;
}
