#pragma once

#include <functional>

class AppContext;

// Runs one entry point of the program (the interactive program, the background instance, the one-shot run with
// windows or on the console). A numbered error, or any other exception, that escapes it is told to the user
// through the context's UI port (a box with windows, standard error on the console) and ends the entry point
// with exit code 1; the process never ends through an unhandled exception.
int runEntryPoint(AppContext& ctx, const std::function<int()>& entryPoint);
