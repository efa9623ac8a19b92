#pragma once

class AppContext;

// Waits while a pause of the run is requested: shows the time left through the UI port once a second and lets
// the user interface work every 10 ms, until the pause's end (pausedUntil) is reached.
void pauseBackup(AppContext& ctx);
