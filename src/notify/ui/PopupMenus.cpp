/*
 * Builds a QMenu from a PopupMenuSpec and runs it modally. Each action's data holds its entry
 * number, which turns the chosen action back into the spec's result.
 */
#include "notify/ui/PopupMenus.h"

#include "notify/PopupMenuSpec.h"

#include <QCursor>
#include <QMenu>

void fillPopupMenu(QMenu& menu, const PopupMenuSpec& spec)
{
    // Separators are counted too, so numbers follow the spec's entry order: with entries a,
    // separator, b, entry b gets number 3.
    int number = 0;
    for (const PopupMenuEntry& entry : spec.entries()) {
        ++number;
        QAction* action = entry.isSeparator() ? menu.addSeparator() : menu.addAction(entry.caption);
        action->setData(number);
        action->setEnabled(!entry.disabled);
        if (entry.checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        // A separator never becomes the default, even when defaultEntry() points at it.
        if (number == spec.defaultEntry() && !entry.isSeparator()) {
            menu.setDefaultAction(action);
            QFont bold = action->font();
            bold.setBold(true);
            action->setFont(bold);
        }
    }
}

QString showPopupMenu(const QString& menuItems, int& usersChoice, const PopupMenuOptions& options)
{
    // Zeroed first, so a cancelled menu leaves usersChoice at 0.
    usersChoice = 0;
    const PopupMenuSpec spec(menuItems);
    if (options.returnDefaultEntry) {
        usersChoice = spec.defaultEntry();
        return spec.resultFor(usersChoice);
    }

    QMenu menu(options.owner);
    fillPopupMenu(menu, spec);
    const QPoint at = options.position;
    QPoint position = (at.x() < 0 || at.y() < 0 || !options.owner) ? QCursor::pos() : options.owner->mapToGlobal(at);
    const int width = menu.sizeHint().width();
    // The menu is shifted left by its width, or half of it. With a width of 200, a centred menu
    // opens at x − 100.
    if (options.alignment == PopupAlign::Centre)
        position.rx() -= width / 2;
    else if (options.alignment == PopupAlign::Right)
        position.rx() -= width;
    const QAction* chosen = menu.exec(position);
    if (!chosen)
        return QString();
    usersChoice = chosen->data().toInt();
    return spec.resultFor(usersChoice);
}
