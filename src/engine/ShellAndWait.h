#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// How shellAndWait waits for the program it starts.
struct ShellOptions {
    bool yieldEvents = true;   // keep the user interface alive while waiting
    bool idlePriority = false; // start the program with the lowest CPU priority
    // Asked every round; answering true ends the program and the wait.
    std::function<bool()> cancelCheck;
};

// Starts program with its arguments and waits for its end, polling every 10 ms. Returns the exit code; -1
// when the program could not be started, crashed or was ended through cancelCheck.
int shellAndWait(const QString& program, const QStringList& arguments, const ShellOptions& options = {});
