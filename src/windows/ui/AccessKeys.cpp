/*
 * Walks all descendant widgets of a window and passes each button, label and group box to
 * checkAccessKey.
 */
#include "windows/ui/AccessKeys.h"

#include "store/ui/TranslateForm.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

void validateAccessKeys(QWidget* window)
{
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // Widgets of child windows, such as a nested dialog, are skipped: window() names another
        // top level for them.
        if (widget->window() != window)
            continue;
        if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLabel*>(widget) || qobject_cast<QGroupBox*>(widget))
            checkAccessKey(window, widget);
    }
}
