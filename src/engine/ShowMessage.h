#pragma once

#include "util/UiPort.h"

#include <QString>

class AppContext;

// One message of the program: a box when nobody runs a backup, a message-window row (answered with
// silentAnswer, never waiting) while a run is in progress.
struct MessageRequest {
    QString text;
    int buttons = vb::OKOnly;
    QString title;             // empty: the product title
    QString windowText;        // replaces text in the message window when not empty
    int silentAnswer = vb::OK; // the answer while a run is in progress
    bool warningInSilentMode = false;
    int kind = 0;
    QString backupFileObject; // the failed file (cBackupFile object text), for the message window's retry
    QString taskFileName;     // the run's job file, for "open the job"
};

int ShowMessage(AppContext& ctx, const MessageRequest& request);

// The general error box of a handler: "Fehler in <procedure>: [<number>] <description>", or without a
// procedure "Der Fehler <number> ist aufgetreten: <description>". Not translated.
void ShowProcedureError(AppContext& ctx, const QString& procedure, int number, const QString& description);
