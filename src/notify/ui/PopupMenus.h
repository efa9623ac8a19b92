#pragma once

#include <QString>

class PopupMenuSpec;
class QMenu;
class QWidget;

// Horizontal alignment of a pop-up menu to its position.
namespace PopupAlign {
inline constexpr int Left = 0;
inline constexpr int Centre = 4;
inline constexpr int Right = 8;
} // namespace PopupAlign

// The pop-up menu service of every window (MenuInt). Shows the menu described by menuItems (see
// PopupMenuSpec) modally and returns the chosen entry's key, else its caption without the tab part and "&";
// "" when nothing was chosen. usersChoice receives the 1-based entry number (0 = none).
// The menu appears at the mouse when p_X or p_Y is negative, else at (p_X, p_Y) of owner; with
// returnDefaultMenu nothing is shown and the default entry is the result.
QString showPopupMenu(const QString& menuItems, int& usersChoice, int menuAlignment = PopupAlign::Left,
                      bool returnDefaultMenu = false, int p_X = -1, int p_Y = -1, QWidget* owner = nullptr);

// Fills menu with the entries of spec: captions, separators, check marks, disabled entries and the bold
// default entry. Each action's data() is its 1-based entry number.
void fillPopupMenu(QMenu& menu, const PopupMenuSpec& spec);
