#pragma once

#include <QPoint>
#include <QString>

class PopupMenuSpec;
class QMenu;
class QWidget;

// Horizontal alignment of a pop-up menu to its position.
enum class PopupAlign { Left = 0, Centre = 4, Right = 8 };

struct PopupMenuOptions {
    PopupAlign alignment = PopupAlign::Left;
    bool returnDefaultEntry = false; // nothing is shown: the default entry is the result
    QPoint position{-1, -1};         // in owner's coordinates; at the mouse when negative or without owner
    QWidget* owner = nullptr;
};

// The pop-up menu service of every window (MenuInt). Shows the menu described by menuItems (see
// PopupMenuSpec) modally and returns the chosen entry's key, else its caption without the tab part and "&";
// "" when nothing was chosen. usersChoice receives the 1-based entry number (0 = none).
QString showPopupMenu(const QString& menuItems, int& usersChoice, const PopupMenuOptions& options = {});

// Fills menu with the entries of spec: captions, separators, check marks, disabled entries and the bold
// default entry. Each action's data() is its 1-based entry number.
void fillPopupMenu(QMenu& menu, const PopupMenuSpec& spec);
