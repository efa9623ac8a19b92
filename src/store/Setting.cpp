/*
 * Builds the built-in password form key from fixed text and a number.
 */
#include "store/Setting.h"

using namespace Qt::StringLiterals;

QString builtInPasswordFormKey()
{
    return u"QvSafeStore"_s + QString::number(48611);
}
