#pragma once

#include <QString>

class AppContext;

// The reason shown to the user for a file that could not be backed up, chosen by the error number (and,
// for other numbers, by what opening the source shows), with hints for Outlook data files and for users
// without administrator rights where the file is held by another program (not where it changed while it was
// copied), and a note when the destination file itself cannot be written.
QString failureReason(AppContext& ctx, const QString& fileFrom, const QString& fileTo, QString errorText,
                      int errorNumber);
