/*
 * Asks an encrypted copy's password on the terminal; when no line can be read, the answer is
 * ignore, so the copy is passed over.
 */
#include "restore/TerminalRestoreUi.h"

#include "platform/TerminalInput.h"

using namespace Qt::StringLiterals;

FilePasswordAnswer TerminalRestoreUi::askFilePassword(const QString& file, const QString& question)
{
    const std::optional<QString> password = TerminalInput::readSecretLine(question + u"\n"_s + file + u"\n> "_s);
    if (!password)
        return {QString(), false, true};
    return {*password, false, false};
}
