#pragma once

class QWidget;

// The background of an input field: the normal window colour, the button-face colour of a field that does not
// count now, or red for a field that must be filled in or corrected.
enum class FieldColour { Window, ButtonFace, Error };

void setFieldColour(QWidget* field, FieldColour colour);
