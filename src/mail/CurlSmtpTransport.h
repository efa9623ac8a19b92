#pragma once

#include "mail/SmtpTransport.h"

#include <chrono>

// SMTP through libcurl: certificates are always verified; no send waits for ever (connect and low-speed
// time-outs).
class CurlSmtpTransport final : public SmtpTransport {
public:
    struct Limits {
        std::chrono::seconds connect{30};
        std::chrono::seconds stalled{60}; // less than one byte a second for this long ends the send
    };
    CurlSmtpTransport() = default;
    explicit CurlSmtpTransport(Limits limits) : m_limits(limits) {}

    bool hasTls() const override;
    std::optional<QString> send(const SmtpServer& server, const SmtpEnvelope& envelope) override;

    // For tests: the certificate authorities to trust instead of the system's.
    void trustOnly(const QString& caFile) { m_caFile = caFile; }

private:
    Limits m_limits;
    QString m_caFile;
};
