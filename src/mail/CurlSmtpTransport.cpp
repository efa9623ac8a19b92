/*
 * Sends one prepared message over SMTP with libcurl's easy interface. send builds the recipient
 * list and server URL, sets the TLS, time-out, login and envelope options, streams the message
 * bytes through readUpload, and returns nothing on success or an error text. initCurlOnce runs
 * libcurl's global setup once per process before any handle is made.
 */
#include "mail/CurlSmtpTransport.h"

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {
void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Read position into the message; the referenced bytes must outlive the transfer.
struct Upload {
    const QByteArray& bytes;
    qsizetype position = 0;
};

// Called by libcurl for more data: copies up to size*count bytes from position on and advances it;
// once all bytes are sent it returns 0, which libcurl takes as the end of the message.
size_t readUpload(char* buffer, size_t size, size_t count, void* userData)
{
    auto* upload = static_cast<Upload*>(userData);
    const size_t wanted = size * count;
    const size_t left = size_t(upload->bytes.size() - upload->position);
    const size_t length = wanted < left ? wanted : left;
    std::memcpy(buffer, upload->bytes.constData() + upload->position, length);
    upload->position += qsizetype(length);
    return length;
}

// "smtp://host:port" with an IPv6 address in brackets.
QByteArray serverUrl(const SmtpServer& server)
{
    const QString host = server.host.contains(u':') ? u'[' + server.host + u']' : server.host;
    return (u"%1://%2:%3"_s.arg(server.implicitTls ? u"smtps"_s : u"smtp"_s, host).arg(server.port)).toUtf8();
}
} // namespace

bool CurlSmtpTransport::hasTls() const
{
    initCurlOnce();
    // True when the linked libcurl was built with TLS support.
    return (curl_version_info(CURLVERSION_NOW)->features & CURL_VERSION_SSL) != 0;
}

std::optional<QString> CurlSmtpTransport::send(const SmtpServer& server, const SmtpEnvelope& envelope)
{
    initCurlOnce();
    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy)
        return QString::fromUtf8(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
    CURL* curl = easy.get();
    char errorText[CURL_ERROR_SIZE] = {};

    // curl_slist_append returns the list head, the same pointer once the list has entries, so
    // releasing first keeps reset from freeing the list it is handed. If appending fails,
    // recipients still owns the old list and frees it on return.
    std::unique_ptr<curl_slist, ListDeleter> recipients;
    for (const QString& address : envelope.to) {
        const QByteArray bracketed = '<' + address.toUtf8() + '>';
        curl_slist* longer = curl_slist_append(recipients.get(), bracketed.constData());
        if (!longer)
            return QString::fromUtf8(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
        (void)recipients.release();
        recipients.reset(longer);
    }
    const QByteArray url = serverUrl(server);
    const QByteArray from = '<' + envelope.from.toUtf8() + '>';
    const QByteArray user = server.user.toUtf8();
    QByteArray password = server.password.toUtf8();
    const QByteArray caFile = m_caFile.toUtf8();
    Upload upload{envelope.message};

    // errorText, the recipient list and upload are passed by pointer, so they must outlive
    // curl_easy_perform.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // requireTls makes TLS mandatory; otherwise it is used when the server offers it, and the mail
    // goes in plain text when it does not.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(server.requireTls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(m_limits.connect.count()));
    // With a limit of 1, the transfer ends once it moves less than one byte a second for
    // m_limits.stalled seconds.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(m_limits.stalled.count()));
    if (server.authenticate) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(envelope.message.size()));

    const CURLcode result = curl_easy_perform(curl);
    // The password copy is overwritten once libcurl is done with it, on success and on failure
    // alike.
    password.fill('\0');
    if (result == CURLE_OK)
        return std::nullopt;
    // libcurl's detailed message comes first; curl_easy_strerror gives the generic text for the
    // code when the buffer stayed empty.
    QString text = QString::fromUtf8(errorText).trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(curl_easy_strerror(result));
    return text;
}
