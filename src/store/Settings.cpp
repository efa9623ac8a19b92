/*
 * Reads and writes each setting at the place its settingEntry names: root kind, key, stored name
 * and default. Every read and write asks root first. So a Program setting follows the registry's
 * settings root as it stands at call time, not as it stood when Settings was built. Number and
 * text reads pass the entry's default to the registry, and binary reads pass none.
 */
#include "store/Settings.h"

namespace {
QString nameOf(Setting setting)
{
    return settingEntry(setting).name.toString();
}
} // namespace

RegRoot Settings::root(Setting setting) const
{
    switch (settingEntry(setting).root) {
    case SettingRoot::User:
        return RegRoot::CurrentUser;
    case SettingRoot::Machine:
        return RegRoot::LocalMachine;
    case SettingRoot::Program:
        break;
    }
    // Program settings, and any root value the switch does not list, fall through to the
    // registry's current settings root.
    return m_registry.settingsRoot();
}

qint32 Settings::number(NumberSetting setting) const
{
    const SettingEntry& entry = settingEntry(setting.setting());
    return m_registry.dwordValue(root(entry.setting), *entry.key, nameOf(entry.setting), entry.number);
}

QString Settings::text(TextSetting setting) const
{
    const SettingEntry& entry = settingEntry(setting.setting());
    // builtText is optional; without it the text default is an empty string.
    return m_registry.textValue(root(entry.setting), *entry.key, nameOf(entry.setting),
                                entry.builtText ? entry.builtText() : QString());
}

QByteArray Settings::bytes(BinarySetting setting) const
{
    const SettingEntry& entry = settingEntry(setting.setting());
    return m_registry.binaryValue(root(entry.setting), *entry.key, nameOf(entry.setting));
}

bool Settings::isStored(Setting setting) const
{
    // A value of any stored type counts, since only RegType::None means absent.
    return m_registry.valueType(root(setting), *settingEntry(setting).key, nameOf(setting)) != RegType::None;
}

void Settings::setNumber(NumberSetting setting, qint32 value)
{
    const Setting id = setting.setting();
    m_registry.setDwordValue(root(id), *settingEntry(id).key, nameOf(id), value);
}

void Settings::setText(TextSetting setting, const QString& text)
{
    const Setting id = setting.setting();
    m_registry.setTextValue(root(id), *settingEntry(id).key, nameOf(id), text);
}

void Settings::setBytes(BinarySetting setting, const QByteArray& bytes)
{
    const Setting id = setting.setting();
    m_registry.setBinaryValue(root(id), *settingEntry(id).key, nameOf(id), bytes);
}
