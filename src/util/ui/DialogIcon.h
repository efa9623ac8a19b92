#pragma once

#include <QStyle>

class QLabel;
class QWidget;

// The picture at the top left of the program's own question dialogs: a standard icon of the style at the size
// of a message box's icon.
QLabel* dialogIcon(QWidget* parent, QStyle::StandardPixmap icon);
