#pragma once

class AppContext;

// The machine-wide "runasservice" value: 1 runs in service mode (settings and data machine-wide); the
// requests 2 (move the user's settings to the machine) and 3 (move them back) are carried out here and
// answered by writing 1 or 0. Sets ctx.serviceMode and the registry's settings root. Each migration step
// ignores its own failure.
void applyRunAsService(AppContext& ctx);
