#pragma once

class QWidget;

// Makes the access keys of a window's captioned controls unique after their captions were translated.
void validateAccessKeys(QWidget* window);
