#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class RegistryHive;

enum class RegRoot { CurrentUser, LocalMachine };

// Value types of the store, with their classic numbers.
enum class RegType { None = 0, Sz = 1, ExpandSz = 2, Binary = 3, Dword = 4, MultiSz = 7 };

// Where each hive lives. The machine hive is read from machineFallbackFile first when that exists (the
// per-user copy of an ordinary user's machine-wide writes), then from machineFile; writes go to machineFile
// when it can be written, else to machineFallbackFile.
struct RegistryFiles {
    QString userFile;
    QString machineFile;
    QString machineFallbackFile;

    // The standard places below AppFolders.
    static RegistryFiles standard();
};

// The settings store: the registry's key and value names, types and case-insensitive lookups, kept in
// .reg-format text files, one per hive. No operation throws: reads give the default, failed writes do
// nothing. Writes are atomic and serialised between processes with a lock file; a hive whose file changed
// since it was read is read again.
class Registry {
public:
    explicit Registry(RegistryFiles files);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // The root that the program's settings live under (CurrentUser, or LocalMachine in service mode).
    RegRoot settingsRoot() const { return m_settingsRoot; }
    void setSettingsRoot(RegRoot root) { m_settingsRoot = root; }

    qint32 RegGetDword(RegRoot root, const QString& key, const QString& name, qint32 defaultValue = 0);
    void RegSetDword(RegRoot root, const QString& key, const QString& name, qint32 value);
    QString RegGetText(RegRoot root, const QString& key, const QString& name, const QString& defaultValue = {});
    void RegSetText(RegRoot root, const QString& key, const QString& name, const QString& text);
    QByteArray RegGetBinary(RegRoot root, const QString& key, const QString& name, const QByteArray& defaultValue = {});
    void RegSetBinary(RegRoot root, const QString& key, const QString& name, const QByteArray& bytes);
    void RegDeleteValueName(RegRoot root, const QString& key, const QString& name);
    // Deletes the key and its values; a key that still has subkeys stays as it is.
    void RegDeleteKeyPath(RegRoot root, const QString& key);
    bool RegKeyExists(RegRoot root, const QString& key);
    void RegCreateKeyPath(RegRoot root, const QString& key);
    QStringList RegEnumSubkeys(RegRoot root, const QString& key);
    QStringList RegEnumValueNames(RegRoot root, const QString& key);
    void RegCopyValues(RegRoot sourceRoot, const QString& sourceKey, RegRoot targetRoot, const QString& targetKey);
    // The stored type of a value (None when missing).
    RegType RegValueType(RegRoot root, const QString& key, const QString& name);
    // Writes a value of another type than the typed setters offer (REG_EXPAND_SZ, REG_MULTI_SZ); for tests
    // and imports. Text types take UTF-8 text in data.
    void RegSetRaw(RegRoot root, const QString& key, const QString& name, RegType type, const QByteArray& data);

private:
    RegistryHive& hive(RegRoot root);

    RegistryFiles m_files;
    RegRoot m_settingsRoot = RegRoot::CurrentUser;
    std::unique_ptr<RegistryHive> m_user;
    std::unique_ptr<RegistryHive> m_machine;
};

// Key paths of the program's settings.
namespace RegKeys {
inline const QString Product = QStringLiteral("Software\\Quarvel Software\\Quarvel Backup");
inline const QString App = Product + QStringLiteral("\\app");
inline const QString Settings = Product + QStringLiteral("\\Einstellungen");
inline const QString HidingMessages = Product + QStringLiteral("\\hidingmessages");
inline const QString RecentFiles = Product + QStringLiteral("\\RecentFiles");
inline const QString FileCounter = Product + QStringLiteral("\\filecounter");
inline const QString Forms = Product + QStringLiteral("\\forms");
} // namespace RegKeys
