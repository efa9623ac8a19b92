#pragma once

struct CommandLine;
class AppContext;

// "/add SOURCE DESTINATION": stores the item as the item editor would for these values (active, special
// source 0, whole path kept unless "/direct", zipped and encrypted as "/zip" and "/encrypt" ask). A path
// too long for its field, a relative destination and a source and destination that overlap are refused
// with a message. Returns whether an item was added.
bool addPathToBackup(AppContext& ctx, const CommandLine& commandLine);

// "/add ... /close": adds the item without any window, applies "/chk", and saves the job: into the job file that
// was loaded, else (a new job) under the file named on the command line, where StartUp placed it (an empty name asks
// through the save dialog). A named job that exists but could not be loaded is left as it is. Returns the process
// exit code: 0 when the job was saved, 1 otherwise.
int addItemAndClose(AppContext& ctx, const CommandLine& commandLine);
