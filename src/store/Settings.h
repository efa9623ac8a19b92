#pragma once

#include "store/Setting.h"

// Reads and writes the settings of SettingTable by their entry: the root, key, stored name and default come
// from the table. Reads give the default when a value is missing or stored as another type.
class Settings {
public:
    explicit Settings(Registry& registry) : m_registry(registry) {}

    qint32 number(NumberSetting setting) const;
    // A flag: any number but 0 is on.
    bool isOn(NumberSetting setting) const { return number(setting) != 0; }
    QString text(TextSetting setting) const;
    QByteArray bytes(BinarySetting setting) const;
    // Whether the value is there at all (of any type).
    bool isStored(Setting setting) const;

    void setNumber(NumberSetting setting, qint32 value);
    // Stores a flag as 1 or 0.
    void setOn(NumberSetting setting, bool on) { setNumber(setting, on ? 1 : 0); }
    void setText(TextSetting setting, const QString& text);
    void setBytes(BinarySetting setting, const QByteArray& bytes);

    // The root the setting is read from and written to now.
    RegRoot root(Setting setting) const;

private:
    Registry& m_registry;
};
