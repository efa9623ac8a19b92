/*
 * Implements the Stream digest: nettle's MD5 context sits in a hidden State, initialised on
 * construction, fed by add in order and finished by digest into 16 bytes.
 */
#include "util/cCreateMD5Hash.h"

#include <nettle/md5.h>

struct cCreateMD5Hash::Stream::State {
    md5_ctx md5;
};

cCreateMD5Hash::Stream::Stream() : m_state(std::make_unique<State>())
{
    md5_init(&m_state->md5);
}

cCreateMD5Hash::Stream::~Stream() = default;

void cCreateMD5Hash::Stream::add(const char* data, qint64 size)
{
    md5_update(&m_state->md5, static_cast<size_t>(size), reinterpret_cast<const uint8_t*>(data));
}

QByteArray cCreateMD5Hash::Stream::digest()
{
    QByteArray digest(MD5_DIGEST_SIZE, Qt::Uninitialized);
    md5_digest(&m_state->md5, MD5_DIGEST_SIZE, reinterpret_cast<uint8_t*>(digest.data()));
    return digest;
}
