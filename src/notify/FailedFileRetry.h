#pragma once

#include "util/UiPort.h"

#include <QList>
#include <functional>

class AppContext;
class MessageList;

// "&Wiederholen" of the message window: copies the failed files of some rows again and checks the copies;
// a file that now succeeds takes every row about it out of the list.
class FailedFileRetry {
public:
    // Where a new failure is reported (the message window's addMessage).
    using Report = std::function<void(const RunMessage&)>;

    FailedFileRetry(AppContext& ctx, MessageList& list, Report report);

    // Goes through rows from the lowest number up, skipping rows without a failed file. A tape destination ends
    // the action; so does stopRequested() (asked after each row) or a cancel of the run. Rows whose file was
    // copied and checked are removed afterwards (the list keeps an information row when nothing else is
    // left). A file that fails again keeps its row, and its failure is reported as a new row. Answers whether
    // the row selectedKey names was solved. The key is taken by value: the list it may come from grows and
    // shrinks during the retry.
    bool retryRows(QList<int> rows, QString selectedKey, const std::function<bool()>& stopRequested);

private:
    // Copies and checks the file of one row; false after reporting a failure.
    bool retryFile(const QString& fileObject);
    void reportFailure(const QString& fileObject, const QString& text);

    AppContext& m_ctx;
    MessageList& m_list;
    Report m_report;
};
