#pragma once

#include <QString>

class Translator;

// The caption of a Yes or a No button with its access key: "&Ja" / "&Nein" in German, the toolkit's own
// capitalised text ("&Yes" / "&No") in any other language. The language files cannot carry these two: their
// lookup ignores "&" and case, so "&Ja" would find the line of the lower-case value word "ja" ("yes").
QString yesNoCaption(Translator& translator, bool yes);
