/*
 * Restores a minimised window, otherwise shows it, then raises and activates it.
 */
#include "util/ui/BringToFront.h"

#include <QWidget>

void bringToFront(QWidget* window)
{
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}
