#pragma once

class Registry;

// The main window's size, state and column widths in "\Einstellungen" of the settings root, in twips.
struct MainWindowSettings {
    enum WindowState { Normal = 0, Minimized = 1, Maximized = 2 };

    int width = 9915;
    int height = 8055;
    int windowState = Normal;
    int columnHeader1 = 6000; // "Pfad"
    int columnHeader2 = 0;    // "Sichern nach"; the last column fills the rest of the list anyway

    // The stored values, else the defaults; a stored minimised state opens normal.
    static MainWindowSettings read(Registry& registry);
    // Stores every value; WindowState only when the window is not minimised.
    void store(Registry& registry) const;

    // The width of the first column for a list this wide: the stored width, at most the list width minus
    // 1440 so that the second column stays visible.
    int firstColumnWidth(int listWidth) const;
};
