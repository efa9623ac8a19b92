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
    return m_registry.settingsRoot();
}

qint32 Settings::number(NumberSetting setting) const
{
    const SettingEntry& entry = settingEntry(setting.setting());
    return m_registry.RegGetDword(root(entry.setting), *entry.key, nameOf(entry.setting), entry.number);
}

QString Settings::text(TextSetting setting) const
{
    const SettingEntry& entry = settingEntry(setting.setting());
    return m_registry.RegGetText(root(entry.setting), *entry.key, nameOf(entry.setting),
                                 entry.builtText ? entry.builtText() : QString());
}

QByteArray Settings::bytes(BinarySetting setting) const
{
    const SettingEntry& entry = settingEntry(setting.setting());
    return m_registry.RegGetBinary(root(entry.setting), *entry.key, nameOf(entry.setting));
}

bool Settings::isStored(Setting setting) const
{
    return m_registry.RegValueType(root(setting), *settingEntry(setting).key, nameOf(setting)) != RegType::None;
}

void Settings::setNumber(NumberSetting setting, qint32 value)
{
    const Setting id = setting.setting();
    m_registry.RegSetDword(root(id), *settingEntry(id).key, nameOf(id), value);
}

void Settings::setText(TextSetting setting, const QString& text)
{
    const Setting id = setting.setting();
    m_registry.RegSetText(root(id), *settingEntry(id).key, nameOf(id), text);
}

void Settings::setBytes(BinarySetting setting, const QByteArray& bytes)
{
    const Setting id = setting.setting();
    m_registry.RegSetBinary(root(id), *settingEntry(id).key, nameOf(id), bytes);
}
