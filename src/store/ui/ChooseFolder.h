#pragma once

#include <QString>

class StoreContext;
class QWidget;

// The program's folder dialog: lets the user pick a file-system folder, starting at startFolder when it
// exists. Returns the chosen folder (without a trailing "/"), or "" when the user cancelled.
QString chooseFolder(StoreContext& ctx, QWidget* owner, const QString& title, const QString& startFolder);
