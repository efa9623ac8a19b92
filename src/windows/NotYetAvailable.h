#pragma once

class AppContext;

// Says that a function whose window comes in a later version is not available yet.
void showNotYetAvailable(AppContext& ctx);
