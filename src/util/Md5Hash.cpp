/*
 * Keeps nettle's MD5 context in a State behind a pointer, so the header needs no nettle include:
 * the constructor initialises it, add feeds pieces in order, and digest yields 16 bytes.
 */
#include "util/Md5Hash.h"

#include <nettle/md5.h>

struct Md5Hash::Stream::State {
    md5_ctx md5;
};

Md5Hash::Stream::Stream() : m_state(std::make_unique<State>())
{
    md5_init(&m_state->md5);
}

Md5Hash::Stream::~Stream() = default;

void Md5Hash::Stream::add(const char* data, qint64 size)
{
    md5_update(&m_state->md5, static_cast<size_t>(size), reinterpret_cast<const uint8_t*>(data));
}

QByteArray Md5Hash::Stream::digest()
{
    QByteArray digest(MD5_DIGEST_SIZE, Qt::Uninitialized);
    md5_digest(&m_state->md5, MD5_DIGEST_SIZE, reinterpret_cast<uint8_t*>(digest.data()));
    return digest;
}
