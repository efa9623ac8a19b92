#pragma once

#include <QString>
#include <unordered_set>

// The keys of one item's excluded sub-folders and files: "*" + the path relative to the item's source folder
// ("*Fotos/2019", "*Fotos/2019/bild.jpg"). Looked up without building a key text.
class ItemExclusionSet {
public:
    // Adds the key; false when it was there already.
    bool insert(const QString& key) { return m_keys.insert(key).second; }
    void clear() { m_keys.clear(); }

    // Whether the set holds this key as it is. (Most items exclude nothing: no key is hashed then.)
    bool containsKey(QStringView key) const { return !m_keys.empty() && m_keys.find(key) != m_keys.end(); }
    // Whether the set holds "*" + relative.
    bool containsRelative(QStringView relative) const
    {
        return !m_keys.empty() && m_keys.find(StarKey{relative}) != m_keys.end();
    }

private:
    struct StarKey {
        QStringView rest; // the key without its leading "*"
    };
    struct Hash {
        using is_transparent = void;
        size_t operator()(QStringView key) const noexcept;
        size_t operator()(StarKey key) const noexcept;
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
        bool operator()(QStringView a, StarKey b) const noexcept;
        bool operator()(StarKey a, QStringView b) const noexcept { return (*this)(b, a); }
    };

    std::unordered_set<QString, Hash, Equal> m_keys;
};
