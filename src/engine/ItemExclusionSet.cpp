#include "engine/ItemExclusionSet.h"

namespace {
// FNV-1a over UTF-16 code units, so that "*" + rest hashes like the whole key without joining them.
constexpr size_t FnvOffset = 14695981039346656037ull;
constexpr size_t FnvPrime = 1099511628211ull;

size_t fnv(size_t hash, QStringView text) noexcept
{
    for (const QChar c : text) {
        hash = (hash ^ c.unicode()) * FnvPrime;
    }
    return hash;
}
} // namespace

size_t ItemExclusionSet::Hash::operator()(QStringView key) const noexcept
{
    return fnv(FnvOffset, key);
}

size_t ItemExclusionSet::Hash::operator()(StarKey key) const noexcept
{
    return fnv(fnv(FnvOffset, u"*"), key.rest);
}

bool ItemExclusionSet::Equal::operator()(QStringView a, StarKey b) const noexcept
{
    return a.size() == b.rest.size() + 1 && a.front() == u'*' && a.sliced(1) == b.rest;
}
