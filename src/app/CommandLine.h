#pragma once

#include "windows/ItemToAdd.h"

#include <QString>
#include <QStringList>

// What the command line asks for. Switches are whole arguments compared in lower case; "/add" takes the
// next two arguments and ends the walk; the first other argument is the job file (".qvb" appended).
struct CommandLine {
    bool uninstall = false; // the whole line is "/uninstall"
    bool svcinit = false;   // the whole line is "/svcinit"
    bool silent = false;
    bool start = false;
    bool add = false;
    bool close = false;
    bool zip = false;
    bool encrypt = false;
    bool direct = false;
    bool chk = false;
    bool edit = false;
    QString addSource;
    QString addDestination;
    QString jobFile; // as named on the command line, ".qvb" appended; empty when none
};

// The line with the paths "/add" names made absolute: a relative source or destination is taken as below
// currentFolder (a volume label "[NAME]...", a remote destination "[remote backup]..." and an address with
// "://" stay as they are; a trailing "/" stays).
CommandLine withAbsoluteItemPaths(CommandLine commandLine, const QString& currentFolder);

// The item "/add" asks for, with its switches.
ItemToAdd itemToAdd(const CommandLine& commandLine);

// Splits a command line: blanks outside double quotes separate arguments, quotes are dropped. Empty
// elements (at the start or end) are possible; callers skip them.
QStringList splitCommandLine(const QString& commandLine);

// Parses a whole command line (pure: no settings, no files).
CommandLine parseCommandLine(const QString& commandLine);

// The first argument that is written like an option of the program ("--name") but is none of its options
// (--console, --demo, --help, --prune, --restore, --settings, --version); empty when there is none. The folder
// after "--demo" is no option, and the arguments after "--restore", "--settings" or "--prune" are that command's own.
QString unknownProgramOption(const QStringList& arguments);

// The command line as one text from the arguments the system passed: arguments with blanks are quoted, so
// that parseCommandLine sees what the user typed.
QString joinArguments(const QStringList& arguments);
