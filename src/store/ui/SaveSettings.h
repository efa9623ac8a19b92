#pragma once

#include <functional>

class StoreContext;

// Writes the settings a user confirmed (a dialog's OK) together (Registry::writeTogether). When they cannot be
// written, the user is told, with the settings file's name and the system's reason, nothing of them is written,
// and the answer is false: the dialog stays open.
bool saveSettings(StoreContext& ctx, const std::function<void()>& writes);
