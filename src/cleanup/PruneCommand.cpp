/*
 * Runs the prune command from the command line. It parses the arguments into one location and one
 * retention rule, opens the location as a backup, and plans over the whole folder tree. It then
 * either lists the plan (dry run) or removes it, reporting each copy and a summary. Planning and
 * removal both get no stop callback, so neither can be cancelled here. Argument and location
 * errors end the run with code 2 before anything is planned.
 */
#include "cleanup/PruneCommand.h"

#include "cleanup/CleanupPlace.h"
#include "cleanup/PrunePlan.h"
#include "engine/AppContext.h"
#include "util/QvError.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace {
constexpr int Done = 0;
constexpr int NotAllDone = 1;
constexpr int WrongArguments = 2;

struct Request {
    QString location;
    RetentionRule rule;
    int days = 0;
    bool dryRun = false;
};

// Writes the text as UTF-8 and ends it with a newline.
void print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toUtf8().constData(), stream);
    std::fputc('\n', stream);
}

// Accepts only whole non-negative numbers: "3" gives 3, while "-1", "3.5" and "" give nothing, so
// a flag left at the end without a value is refused.
std::optional<int> count(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value >= 0 ? std::optional(value) : std::nullopt;
}

// The flags and the location may come in any order. For "--keep-last 3 /backup --dry-run" the loop
// reads the flag, takes "3" by advancing i, then the location, then the dry-run flag. A second
// rule, a second location, an unknown option, or a missing rule or location refuses the whole
// call.
std::optional<Request> parse(const QStringList& arguments)
{
    Request request;
    bool ruleGiven = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == u"--dry-run"_s) {
            request.dryRun = true;
        } else if (arg == u"--keep-last"_s || arg == u"--older-than"_s) {
            // value(++i) answers an empty string past the end, which count refuses. i stays
            // advanced, so the value is not read again as a location.
            const std::optional<int> value = count(arguments.value(++i));
            if (!value || ruleGiven)
                return std::nullopt;
            ruleGiven = true;
            if (arg == u"--keep-last"_s) {
                request.rule.mode = RetentionRule::Mode::KeepLast;
                request.rule.keepLast = *value;
            } else {
                request.rule.mode = RetentionRule::Mode::OlderThan;
                // The age is always counted in days and does not pass through fromKey, so its
                // limits on the count do not apply. "--older-than 0" removes the copies changed on
                // an earlier local date.
                request.rule.age = {AgeLimit::Unit::Days, *value};
            }
        } else if (arg.startsWith(u"--"_s) || !request.location.isEmpty()) {
            return std::nullopt;
        } else {
            request.location = arg;
        }
    }
    if (!ruleGiven || request.location.isEmpty())
        return std::nullopt;
    return request;
}
} // namespace

int runPruneCommand(AppContext& ctx, const QStringList& arguments, std::FILE* out, std::FILE* err)
{
    const std::optional<Request> request = parse(arguments);
    if (!request) {
        print(err, ctx.tr(u"Aufruf: qvsafe --prune ORT --keep-last N | --older-than TAGE [--dry-run]"_s));
        return WrongArguments;
    }
    std::optional<CleanupPlace> place;
    try {
        // openBackup refuses a location by throwing QvError. Its description goes to err and
        // nothing is planned.
        place.emplace(CleanupPlace::openBackup(ctx, request->location));
    } catch (const QvError& error) {
        print(err, error.description());
        return WrongArguments;
    }

    // Sub-folders are always included, and the clock is read once, so every copy is judged against
    // the same moment.
    const PruneOptions options{request->rule, true, ctx.clock.now()};
    // With an empty stop callback the walk always runs to its end.
    const PrunePlan plan = planPrune(place->folder(), options, {});
    for (const PruneProblem& problem : plan.unreadable)
        print(err, ctx.tr(u"Nicht lesbar: %1 (%2)"_s, {problem.path, problem.reason}));
    const QString& root = place->path();
    if (request->dryRun) {
        for (const QString& path : plan.relativePaths())
            print(out, ctx.tr(u"Würde gelöscht: %1"_s, {root + path}));
        print(out,
              ctx.tr(u"Probelauf: %1 historisierte Dateien würden gelöscht."_s, {QString::number(plan.copyCount())}));
        // A dry run still answers 1 when some folder could not be read, since the list may then be
        // incomplete.
        return plan.unreadable.empty() ? Done : NotAllDone;
    }

    PruneEvents events;
    // Removed copies are shown as root plus their path relative to the backup folder; failures
    // already carry full paths.
    events.removed = [&](const QString& path) { print(out, ctx.tr(u"Gelöscht: %1"_s, {root + path})); };
    events.failed = [&](const PruneProblem& problem) {
        print(err, ctx.tr(u"Nicht gelöscht: %1 (%2)"_s, {problem.path, problem.reason}));
    };
    const PruneOutcome outcome = removePlanned(place->folder(), plan, events);
    print(out, ctx.tr(u"%1 historisierte Dateien gelöscht, %2 nicht gelöscht."_s,
                      {QString::number(outcome.removed), QString::number(outcome.failed)}));
    return outcome.failed == 0 && plan.unreadable.empty() ? Done : NotAllDone;
}
