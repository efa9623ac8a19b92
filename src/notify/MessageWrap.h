#pragma once

#include <QString>
#include <functional>

// Breaks a message into lines no wider than maxWidth, as widthOf measures them: each line of the text (split
// at its line breaks) that is too wide is broken after its last blank that still fits, or, without one, after
// its last character that fits; trailing line breaks are dropped. Lines are joined with "\n".
QString wrapMessageText(const QString& text, int maxWidth, const std::function<int(const QString&)>& widthOf);
