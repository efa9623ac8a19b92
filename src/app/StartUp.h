#pragma once

#include "platform/ProcessControl.h"

#include "app/CommandLine.h"

#include <QString>
#include <functional>

class AppContext;

// The role the process plays after its start.
enum class StartRole {
    Ended,       // "/uninstall", "/svcinit", or the start was abandoned
    Background,  // "/silent": tray icon, scheduler, command server
    OneShot,     // "/start": run one job and end with its exit code
    AddItem,     // "/add": add an item to the job
    Interactive, // the main window, or the easy-mode window
};

struct StartOutcome {
    StartRole role = StartRole::Ended;
    int exitCode = 0;
    CommandLine commandLine; // as parsed, its paths absolute: the job file where it was found (see jobFile)
    QString jobFile;         // the job named on the command line, else the last job used
    bool easyMode = false;   // Interactive: show the easy-mode window instead of the main window
};

// The program start: settles service mode and the settings root, handles "/uninstall" and "/svcinit",
// loads the language, parses the command line, finds the job it names (a relative name in the current folder only
// when the file there is this user's own and no other user may change it, else in the job folder), prepares the
// data folder and the automatic-backup definitions, opens the job and decides the role. Every step runs under one
// handler that asks whether to go on after an error.
class StartUp {
public:
    explicit StartUp(AppContext& ctx, ProcessList& processes = ProcessList::system())
        : m_ctx(ctx), m_processes(processes)
    {
    }

    StartOutcome run(const QString& commandLine);

private:
    // Runs one step; false when it failed and the user chose not to go on.
    bool step(const std::function<void()>& work);
    void uninstall();

    AppContext& m_ctx;
    ProcessList& m_processes;
};
