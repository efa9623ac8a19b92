/*
 * Wraps an entry point so that a QvError is reported with its own number, while a std::exception
 * is reported as FailedStep with its what() text. Both are reported under FailedWork::Unknown, and
 * either case then gives 1.
 */
#include "app/EntryPoint.h"

#include "engine/AppContext.h"
#include "engine/ShowMessage.h"
#include "util/QvError.h"

int runEntryPoint(AppContext& ctx, const std::function<int()>& entryPoint)
{
    try {
        return entryPoint();
    } catch (const QvError& error) {
        showWorkError(ctx, FailedWork::Unknown, error.number(), error.description());
    } catch (const std::exception& error) {
        showWorkError(ctx, FailedWork::Unknown, QvErr::FailedStep, QString::fromLocal8Bit(error.what()));
    }
    return 1;
}
