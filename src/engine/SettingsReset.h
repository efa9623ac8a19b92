#pragma once

class AppContext;

// Resets the program's behaviour settings after asking: the remembered window placements, recent files, file
// counts and hidden messages of the current user, and the behaviour options of "\Einstellungen". Job folder,
// log and mail options, accounts, passwords, language and exclusions stay. Returns whether it reset.
bool resetSettings(AppContext& ctx);
