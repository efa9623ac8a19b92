#pragma once

#include <QString>

// File names that the program builds from text: the nine characters \ / * ? " < > | : that no file system
// accepts everywhere become their fullwidth forms (U+FF3C, U+FF0F, U+FF0A, U+FF1F, U+FF02, U+FF1C, U+FF1E,
// U+FF5C, U+FF1A). The mapping is reversible and the names stay readable.
namespace SafeFileName {
// The text with each of the nine characters replaced by its fullwidth form.
QString fromText(const QString& text);
// The original text of a name made by fromText: the fullwidth forms turned back.
QString toText(const QString& fileName);
} // namespace SafeFileName
