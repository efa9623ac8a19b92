#pragma once

#include "util/UiPort.h"

#include <QString>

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
    QString backupFileObject; // the failed file (BackupFile object text), for the message window's retry
    QString taskFileName;     // the run's job file, for "open the job"
};

// How code below the run shows a message: the run decides between a box and a message-window row, so the
// layers beneath it ask through this interface, which the program's context implements.
class ProgramMessages {
public:
    virtual ~ProgramMessages() = default;
    // Shows the message and returns the answer (vb::Yes ...).
    virtual int showMessage(const MessageRequest& request) = 0;
};
