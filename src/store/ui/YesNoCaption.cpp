/*
 * Gives a Yes or No caption: fixed German text when the translator's language is empty, else the
 * caption of a temporary standard button.
 */
#include "store/ui/YesNoCaption.h"

#include "store/Translator.h"

#include <QDialogButtonBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

QString yesNoCaption(Translator& translator, bool yes)
{
    if (translator.language().isEmpty())
        return yes ? u"&Ja"_s : u"&Nein"_s;
    const QDialogButtonBox::StandardButton which = yes ? QDialogButtonBox::Yes : QDialogButtonBox::No;
    const QDialogButtonBox box(which);
    return box.button(which)->text();
}
