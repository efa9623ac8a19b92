#include "notify/ui/PopupMenus.h"

#include "notify/PopupMenuSpec.h"

#include <QCursor>
#include <QMenu>

void fillPopupMenu(QMenu& menu, const PopupMenuSpec& spec)
{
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
        if (number == spec.defaultEntry() && !entry.isSeparator()) {
            menu.setDefaultAction(action);
            QFont bold = action->font();
            bold.setBold(true);
            action->setFont(bold);
        }
    }
}

QString showPopupMenu(const QString& menuItems, int& usersChoice, int menuAlignment, bool returnDefaultMenu, int p_X,
                      int p_Y, QWidget* owner)
{
    usersChoice = 0;
    const PopupMenuSpec spec(menuItems);
    if (returnDefaultMenu) {
        usersChoice = spec.defaultEntry();
        return spec.resultFor(usersChoice);
    }

    QMenu menu(owner);
    fillPopupMenu(menu, spec);
    QPoint position = (p_X < 0 || p_Y < 0 || !owner) ? QCursor::pos() : owner->mapToGlobal(QPoint(p_X, p_Y));
    const int width = menu.sizeHint().width();
    if (menuAlignment == PopupAlign::Centre)
        position.rx() -= width / 2;
    else if (menuAlignment == PopupAlign::Right)
        position.rx() -= width;
    const QAction* chosen = menu.exec(position);
    if (!chosen)
        return QString();
    usersChoice = chosen->data().toInt();
    return spec.resultFor(usersChoice);
}
