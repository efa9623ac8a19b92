#include "store/OptionRules.h"

#include "store/JobProperties.h"
#include "store/Registry.h"

using namespace Qt::StringLiterals;

namespace OptionRules {
QString taskPropertyDefault(Registry& registry, const QString& name)
{
    QString setting;
    if (name == u"NAP"_s)
        setting = u"QuickMode"_s;
    else if (name == u"LOGMAIL"_s)
        setting = u"LogFileEmail"_s;
    else if (name == u"LOGPRINT"_s)
        setting = u"LogFilePrint"_s;
    if (setting.isEmpty())
        return u"0"_s;
    return registry.RegGetDword(registry.settingsRoot(), RegKeys::Settings, setting, 0) != 0 ? u"1"_s : u"0"_s;
}

int taskPropertyState(const QString& value)
{
    bool ok = false;
    const int number = value.trimmed().toInt(&ok);
    return ok && number >= 0 && number <= FollowProgram ? number : 0;
}

bool followProgramSetting(cRecordset& table, const QString& property, int newState)
{
    const QString value = fctGetTaskProperty(table, property, QString::number(FollowProgram));
    if (value == QString::number(FollowProgram) || value == QString::number(newState))
        return false;
    subSetTaskProperty(table, property, QString::number(FollowProgram));
    return true;
}
} // namespace OptionRules
