#pragma once

class QLineEdit;
class QWidget;

// The program's text-box focus rule: a text box selects its whole text when it gets the focus, and a box
// marked red as an input error goes back to the normal colour at that moment.
namespace TextBoxFocusRule {
// Applies the rule to every text box below root; call again for boxes added later.
void install(QWidget* root);
// Colours a text box red to mark an input error; the mark goes when the box gets the focus.
void markError(QLineEdit* box);
// Gives a box marked red its normal colour again.
void clearError(QLineEdit* box);
bool isMarked(const QLineEdit* box);
} // namespace TextBoxFocusRule
