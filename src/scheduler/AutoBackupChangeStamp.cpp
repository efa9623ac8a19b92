#include "scheduler/AutoBackupChangeStamp.h"

#include "engine/AppContext.h"
#include "util/DateFormats.h"
#include "util/TextCodec.h"

using namespace Qt::StringLiterals;

namespace {
const QString stampValue = u"autobackupdt"_s;
}

void subAutoBackupSetChangeDate(AppContext& ctx)
{
    ctx.registry.RegSetBinary(RegRoot::LocalMachine, RegKeys::Product, stampValue,
                              TextCodec::encode(DateFormats::generalDate(ctx.clock.now())));
}

QDateTime autoBackupChangeDate(AppContext& ctx)
{
    return DateFormats::parseGeneralDate(
        TextCodec::decode(ctx.registry.RegGetBinary(RegRoot::LocalMachine, RegKeys::Product, stampValue)));
}
