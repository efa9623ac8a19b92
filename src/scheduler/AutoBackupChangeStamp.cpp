/*
 * Writes and reads the change stamp as encoded general-date text; both directions use the same
 * date format and codec, so the stamp round-trips.
 */
#include "scheduler/AutoBackupChangeStamp.h"

#include "engine/AppContext.h"
#include "util/DateFormats.h"
#include "util/TextCodec.h"

using namespace Qt::StringLiterals;

void stampAutoBackupChange(AppContext& ctx)
{
    ctx.settings.setBytes(Setting::AutoBackupChangeStamp, TextCodec::encode(DateFormats::generalDate(ctx.clock.now())));
}

QDateTime autoBackupChangeDate(AppContext& ctx)
{
    return DateFormats::parseGeneralDate(TextCodec::decode(ctx.settings.bytes(Setting::AutoBackupChangeStamp)));
}
