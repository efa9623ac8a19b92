#include "app/EntryPoint.h"

#include "engine/ShowMessage.h"
#include "engine/AppContext.h"
#include "util/QvError.h"

int runEntryPoint(AppContext& ctx, const std::function<int()>& entryPoint)
{
    try {
        return entryPoint();
    } catch (const QvError& error) {
        showProcedureError(ctx, QString(), error.number(), error.description());
    } catch (const std::exception& error) {
        showProcedureError(ctx, QString(), QvErr::FailedStep, QString::fromLocal8Bit(error.what()));
    }
    return 1;
}
