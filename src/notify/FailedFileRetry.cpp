/*
 * Copies the failed files of chosen message rows once more, checks each copy, then removes the
 * rows that now succeed. retryRows walks the rows and marks solved files in the MessageList.
 * retryFile runs the copy and the check, and hands any new failure to the Report callback as a
 * fresh message.
 */
#include "notify/FailedFileRetry.h"

#include "engine/AppContext.h"
#include "engine/BackupFile.h"
#include "engine/FileReason.h"
#include "engine/TapePath.h"
#include "notify/MessageList.h"
#include "util/QvError.h"

#include <QScopeGuard>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
} // namespace

FailedFileRetry::FailedFileRetry(AppContext& ctx, MessageList& list, Report report)
    : m_ctx(ctx), m_list(list), m_report(std::move(report))
{
}

bool FailedFileRetry::retryRows(QList<int> rows, QString selectedKey, const std::function<bool()>& stopRequested)
{
    // Sorting works on the local copy, so the caller's list keeps its order.
    std::sort(rows.begin(), rows.end());
    for (const int index : std::as_const(rows)) {
        // Row numbers out of range are skipped rather than treated as errors.
        if (index < 0 || index >= m_list.rowCount())
            continue;
        const MessageRow row = m_list.row(index);
        if (row.key.isEmpty() || !row.hasFailedFile())
            continue;
        if (isTapeDestination(row.destFile))
            break;
        if (retryFile(row.fileObject))
            m_list.markSolved(row.sourceFile);
        if (m_ctx.run.cancelRequested || (stopRequested && stopRequested()))
            break;
    }
    // The selected row is looked up before removeSolved, which deletes it when it is solved.
    const int selected = m_list.rowOfKey(selectedKey);
    const bool selectedSolved = selected >= 0 && m_list.row(selected).solved;
    m_list.removeSolved(m_ctx.tr(u"In dieser Ansicht sind keine Informationen verfügbar."_s), m_ctx.clock.now());
    return selectedSolved;
}

bool FailedFileRetry::retryFile(const QString& fileObject)
{
    BackupFile file;
    try {
        file.fromText(fileObject);
        file.backUp(m_ctx, false);
    } catch (const RunCancelledError&) {
        // A cancelled run ends the retry of this file without a report.
        return false;
    } catch (const QvError& error) {
        reportFailure(fileObject,
                      m_ctx.tr(u"Konnte nicht kopiert werden:"_s) + u"\r\n"_s + file.sourcePath() + u"\r\n\r\n"_s +
                          failureReason(m_ctx, file.sourcePath(), file.destPath, error.description(), error.number()));
        return false;
    }
    // The copy is checked in full, as the full check of a backup does.
    RunState& run = m_ctx.run;
    const RunMode runMode = run.runMode;
    // The check runs as in a full check, and the guard restores the previous mode on every return,
    // the failure paths included.
    run.runMode = RunMode::FullCheck;
    const auto restoreMode = qScopeGuard([&run, runMode] { run.runMode = runMode; });
    try {
        file.checkFile(m_ctx, {.throwError = true, .fromMainWindow = true});
    } catch (const RunCancelledError&) {
        return false;
    } catch (const QvError& error) {
        reportFailure(fileObject, error.description());
        return false;
    }
    return true;
}

void FailedFileRetry::reportFailure(const QString& fileObject, const QString& text)
{
    RunMessage message;
    message.time = m_ctx.clock.now();
    message.text = text;
    message.iconWord = u"attention"_s;
    message.backupFileObject = fileObject;
    m_report(message);
}
