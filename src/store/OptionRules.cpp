#include "store/OptionRules.h"

#include "store/JobProperties.h"
#include "store/Registry.h"
#include "store/Settings.h"

using namespace Qt::StringLiterals;

namespace OptionRules {
// Maps the job properties to program-wide settings. taskPropertyDefault supplies the value shown
// for a property the job lacks, taskPropertyState turns a stored value into a check box state, and
// followProgramSetting switches a job to "2" after a program-wide option has changed.
QString taskPropertyDefault(Registry& registry, const QString& name)
{
    const Settings settings(registry);
    bool on = false;
    // Only NAP, LOGMAIL and LOGPRINT read the settings; any other name, unknown ones included,
    // gives "0".
    if (name == u"NAP"_s)
        on = settings.isOn(Setting::QuickMode);
    else if (name == u"LOGMAIL"_s)
        on = settings.isOn(Setting::LogMail);
    else if (name == u"LOGPRINT"_s)
        on = settings.isOn(Setting::LogPrint);
    return on ? u"1"_s : u"0"_s;
}

int taskPropertyState(const QString& value)
{
    bool ok = false;
    const int number = value.trimmed().toInt(&ok);
    // " 1 " gives 1, while "3", "-1" and "x" all give 0.
    return ok && number >= 0 && number <= FollowProgram ? number : 0;
}

bool followProgramSetting(Recordset& table, const QString& property, int newState)
{
    const QString value = taskProperty(table, property, QString::number(FollowProgram));
    // An absent or empty property reads as "2", so such a job is left alone. A job holding "0"
    // when newState is 1 becomes "2" and gives true; a job already holding "1" stays as it is.
    if (value == QString::number(FollowProgram) || value == QString::number(newState))
        return false;
    setTaskProperty(table, property, QString::number(FollowProgram));
    return true;
}
} // namespace OptionRules
