#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "util/QvError.h"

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
// .reg-format text files, one per hive. Reads give the default when a value is missing or unreadable. Writes
// are atomic and serialised between processes with a lock file; a hive whose file changed since it was read is
// read again. A write that the user asked for (a dialog's OK) goes through writeTogether, which throws when it
// fails; elsewhere (window places, recent lists, counters) a failed write does nothing.
class Registry {
public:
    explicit Registry(RegistryFiles files);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // The root that the program's settings live under (CurrentUser, or LocalMachine in service mode).
    RegRoot settingsRoot() const { return m_settingsRoot; }
    void setSettingsRoot(RegRoot root) { m_settingsRoot = root; }

    // Runs writes (calls of the setters below) so that they are written together, once per settings file, and
    // throws QvError (the file's name and the system's reason) when they cannot be: nothing of them is written
    // then, and reads see the files as they were. Not nested.
    void writeTogether(const std::function<void()>& writes);

    qint32 dwordValue(RegRoot root, const QString& key, const QString& name, qint32 defaultValue = 0);
    void setDwordValue(RegRoot root, const QString& key, const QString& name, qint32 value);
    QString textValue(RegRoot root, const QString& key, const QString& name, const QString& defaultValue = {});
    void setTextValue(RegRoot root, const QString& key, const QString& name, const QString& text);
    QByteArray binaryValue(RegRoot root, const QString& key, const QString& name, const QByteArray& defaultValue = {});
    void setBinaryValue(RegRoot root, const QString& key, const QString& name, const QByteArray& bytes);
    void deleteValue(RegRoot root, const QString& key, const QString& name);
    // Deletes the key and its values; a key that still has subkeys stays as it is.
    void deleteKeyPath(RegRoot root, const QString& key);
    bool keyExists(RegRoot root, const QString& key);
    void createKeyPath(RegRoot root, const QString& key);
    QStringList subkeys(RegRoot root, const QString& key);
    QStringList valueNames(RegRoot root, const QString& key);
    void copyValues(RegRoot sourceRoot, const QString& sourceKey, RegRoot targetRoot, const QString& targetKey);
    // The stored type of a value (None when missing).
    RegType valueType(RegRoot root, const QString& key, const QString& name);
    // Writes a value of another type than the typed setters offer (REG_EXPAND_SZ, REG_MULTI_SZ); for tests
    // and imports. Text types take UTF-8 text in data.
    void setRawValue(RegRoot root, const QString& key, const QString& name, RegType type, const QByteArray& data);

private:
    RegistryHive& hive(RegRoot root);
    // Applies a write to the hive of root: a failure is kept for writeTogether, else ignored.
    void write(RegRoot root, const std::function<void(RegistryHive&)>& change);

    RegistryFiles m_files;
    RegRoot m_settingsRoot = RegRoot::CurrentUser;
    std::unique_ptr<RegistryHive> m_user;
    std::unique_ptr<RegistryHive> m_machine;
    bool m_writingTogether = false;
    std::optional<QvError> m_failedWrite; // the first failure inside writeTogether
};

// Key paths of the program's settings.
namespace RegKeys {
inline const QString Product = QStringLiteral("Software\\Quarvel Software\\Quarvel Backup");
inline const QString App = Product + QStringLiteral("\\app");
inline const QString Settings = Product + QStringLiteral("\\Einstellungen");
inline const QString HidingMessages = Product + QStringLiteral("\\hidingmessages");
inline const QString RecentFiles = Product + QStringLiteral("\\RecentFiles");
inline const QString FileCounter = Product + QStringLiteral("\\filecounter");
// Items whose plain copies go after their next successful run (value name: destination "|" source).
inline const QString PlainCopiesToRemove = Product + QStringLiteral("\\plaincopiestoremove");
inline const QString Forms = Product + QStringLiteral("\\forms");
// The desktop's folders, for where no other source names them.
inline const QString ShellFolders =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
} // namespace RegKeys
