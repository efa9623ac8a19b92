/*
 * Maps the two registry roots onto their hives and converts typed reads and writes to
 * RegValueData. Reads check the stored type and fall back to the default. Every write goes through
 * write(), which drops a QvError unless writeTogether is running; then the first failure is kept.
 * writeTogether opens a batch on both hives, runs the caller's writes, and commits the user hive
 * before the machine hive or abandons both.
 */
#include "store/Registry.h"

#include "platform/AppFolders.h"
#include "store/RegistryHive.h"

#include <QtEndian>

using namespace Qt::StringLiterals;

RegistryFiles RegistryFiles::standard()
{
    // The order matches RegistryFiles: the user file, the machine file, then the machine fallback
    // file in the user's config folder.
    return {AppFolders::configFolder() + u"user.reg"_s, AppFolders::machineStateFolder() + u"machine.reg"_s,
            AppFolders::configFolder() + u"machine.reg"_s};
}

// m_files is declared first, so it is already set when the hive initialisers read its members.
Registry::Registry(RegistryFiles files)
    : m_files(std::move(files)), m_user(std::make_unique<RegistryHive>(u"HKEY_CURRENT_USER"_s, m_files.userFile)),
      m_machine(
          std::make_unique<RegistryHive>(u"HKEY_LOCAL_MACHINE"_s, m_files.machineFile, m_files.machineFallbackFile))
{
}

Registry::~Registry() = default;

RegistryHive& Registry::hive(RegRoot root)
{
    // Any root other than LocalMachine goes to the user hive.
    return root == RegRoot::LocalMachine ? *m_machine : *m_user;
}

void Registry::write(RegRoot root, const std::function<void(RegistryHive&)>& change)
{
    try {
        change(hive(root));
    } catch (const QvError& error) {
        // Only the first failure is kept; outside writeTogether the error is dropped and the
        // setter returns as though it had written.
        if (m_writingTogether && !m_failedWrite)
            m_failedWrite = error;
    }
}

void Registry::writeTogether(const std::function<void()>& writes)
{
    // Resets the flags and releases both hives' batches, so a later writeTogether starts clean.
    const auto abandon = [this] {
        m_writingTogether = false;
        m_failedWrite.reset();
        m_user->abandonBatch();
        m_machine->abandonBatch();
    };
    // Both batches are opened before any write, so each change joins its hive's batch.
    m_user->beginBatch();
    m_machine->beginBatch();
    m_writingTogether = true;
    try {
        writes();
    } catch (...) {
        abandon();
        throw;
    }
    // A write that failed inside the batch fails the whole batch: nothing is committed and the
    // kept error is thrown.
    if (m_failedWrite) {
        const QvError failure = *m_failedWrite;
        abandon();
        throwTyped(failure);
    }
    m_writingTogether = false;
    try {
        // The user hive commits first; if it fails, the machine batch is abandoned so its lock is
        // released.
        m_user->commitBatch();
    } catch (const QvError&) {
        m_machine->abandonBatch();
        throw;
    }
    m_machine->commitBatch();
}

qint32 Registry::dwordValue(RegRoot root, const QString& key, const QString& name, qint32 defaultValue)
{
    const RegValueData* value = hive(root).value(key, name);
    // A value stored under another type, such as text, gives the default.
    return value && value->type == RegType::Dword ? static_cast<qint32>(value->dword) : defaultValue;
}

void Registry::setDwordValue(RegRoot root, const QString& key, const QString& name, qint32 number)
{
    RegValueData value;
    value.name = name;
    value.type = RegType::Dword;
    // The bits are kept: -1 is stored as ffffffff and reads back as -1.
    value.dword = static_cast<quint32>(number);
    write(root, [&](RegistryHive& target) { target.setValue(key, value); });
}

QString Registry::textValue(RegRoot root, const QString& key, const QString& name, const QString& defaultValue)
{
    const RegValueData* value = hive(root).value(key, name);
    if (!value)
        return defaultValue;
    switch (value->type) {
    case RegType::Sz:
    case RegType::ExpandSz: {
        // Sz and ExpandSz end at the first NUL; for example "abc\0x" reads as "abc".
        const qsizetype zero = value->text.indexOf(QChar(0));
        return zero < 0 ? value->text : value->text.left(zero);
    }
    case RegType::MultiSz:
        // MultiSz is returned whole, with its NUL separators.
        return value->text;
    default:
        return defaultValue;
    }
}

void Registry::setTextValue(RegRoot root, const QString& key, const QString& name, const QString& text)
{
    RegValueData value;
    value.name = name;
    value.type = RegType::Sz;
    value.text = text;
    write(root, [&](RegistryHive& target) { target.setValue(key, value); });
}

QByteArray Registry::binaryValue(RegRoot root, const QString& key, const QString& name, const QByteArray& defaultValue)
{
    const RegValueData* value = hive(root).value(key, name);
    return value && value->type == RegType::Binary ? value->bytes : defaultValue;
}

void Registry::setBinaryValue(RegRoot root, const QString& key, const QString& name, const QByteArray& bytes)
{
    RegValueData value;
    value.name = name;
    value.type = RegType::Binary;
    value.bytes = bytes;
    write(root, [&](RegistryHive& target) { target.setValue(key, value); });
}

void Registry::setRawValue(RegRoot root, const QString& key, const QString& name, RegType type, const QByteArray& data)
{
    RegValueData value;
    value.name = name;
    value.type = type;
    if (type == RegType::Binary)
        value.bytes = data;
    else if (type == RegType::Dword)
        value.dword = data.size() == 4 ? qFromLittleEndian<quint32>(data.constData()) : 0;
    else
        value.text = QString::fromUtf8(data);
    write(root, [&](RegistryHive& target) { target.setValue(key, value); });
}

RegType Registry::valueType(RegRoot root, const QString& key, const QString& name)
{
    const RegValueData* value = hive(root).value(key, name);
    return value ? value->type : RegType::None;
}

void Registry::deleteValue(RegRoot root, const QString& key, const QString& name)
{
    write(root, [&](RegistryHive& target) { target.deleteValue(key, name); });
}

void Registry::deleteKeyPath(RegRoot root, const QString& key)
{
    write(root, [&](RegistryHive& target) { target.deleteKey(key); });
}
bool Registry::keyExists(RegRoot root, const QString& key)
{
    return hive(root).keyExists(key);
}
void Registry::createKeyPath(RegRoot root, const QString& key)
{
    write(root, [&](RegistryHive& target) { target.createKey(key); });
}
QStringList Registry::subkeys(RegRoot root, const QString& key)
{
    return hive(root).subkeys(key);
}
QStringList Registry::valueNames(RegRoot root, const QString& key)
{
    return hive(root).valueNames(key);
}

void Registry::copyValues(RegRoot sourceRoot, const QString& sourceKey, RegRoot targetRoot, const QString& targetKey)
{
    // Each value is a copy, so the type change and truncation below leave the source untouched.
    for (RegValueData value : hive(sourceRoot).values(sourceKey)) {
        if (value.type == RegType::MultiSz)
            continue; // text values go as REG_SZ, binary and DWORD as they are, others are skipped
        if (value.type == RegType::ExpandSz) {
            // ExpandSz is stored as Sz, cut at its first NUL the same way textValue reads it.
            value.type = RegType::Sz;
            const qsizetype zero = value.text.indexOf(QChar(0));
            if (zero >= 0)
                value.text.truncate(zero);
        }
        // Each value is written on its own; inside writeTogether the first failure is kept for the
        // batch.
        write(targetRoot, [&](RegistryHive& target) { target.setValue(targetKey, value); });
    }
}
