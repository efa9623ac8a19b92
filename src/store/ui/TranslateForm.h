#pragma once

class QMenu;
class QWidget;
class Translator;

// Translates the captions of a window when it opens: its title, labels, buttons (push and tool buttons also
// their tool tips), check boxes, radio buttons, group boxes, the menu bar's menus and actions, tab texts and
// tool tips, and the column headers of tree and table widgets. Then makes the access keys unique again.
void translateForm(QWidget* window, Translator& translator);

// Gives control an access letter that no other control of window uses (controls on another page of a tab widget
// or wizard do not count: they are not on the screen together with it): the letter after its first "&",
// else the next free letter A-Z of its caption (wrapping around), else its first letter after all.
void checkAccessKey(QWidget* window, QWidget* control);

// Makes the access keys of a window's captioned controls unique (checkAccessKey on each of them).
void validateAccessKeys(QWidget* window);

// Makes the access keys of a menu's entries unique among its entries, in the same way.
void validateMenuAccessKeys(QMenu* menu);
