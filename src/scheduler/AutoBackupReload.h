#pragma once

class AppContext;

// Takes over the definitions file after another instance changed it: the file's values replace those in
// ctx.autoBackups, except that a definition not marked bChanged keeps the LastStartedAt this instance
// remembers for its Id (the file's value when it had none); marked ones lose the mark. The running
// mark bWhileWorking is this instance's and stays as it was for every Id. When the file cannot
// be read (the failure is reported by the loader) the definitions in memory stay as they were and the
// result is false.
bool reloadAutoBackups(AppContext& ctx);
