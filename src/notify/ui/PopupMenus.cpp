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

QString ShowPopupMenu(const QString& p_sMenuItems, int& p_iUsersChoice, int p_iMenuAlignment,
                      bool p_blnReturnDefaultMenu, int p_X, int p_Y, QWidget* p_frmOwner)
{
    p_iUsersChoice = 0;
    const PopupMenuSpec spec(p_sMenuItems);
    if (p_blnReturnDefaultMenu) {
        p_iUsersChoice = spec.defaultEntry();
        return spec.resultFor(p_iUsersChoice);
    }

    QMenu menu(p_frmOwner);
    fillPopupMenu(menu, spec);
    QPoint position = (p_X < 0 || p_Y < 0 || !p_frmOwner) ? QCursor::pos() : p_frmOwner->mapToGlobal(QPoint(p_X, p_Y));
    const int width = menu.sizeHint().width();
    if (p_iMenuAlignment == PopupAlign::Centre)
        position.rx() -= width / 2;
    else if (p_iMenuAlignment == PopupAlign::Right)
        position.rx() -= width;
    const QAction* chosen = menu.exec(position);
    if (!chosen)
        return QString();
    p_iUsersChoice = chosen->data().toInt();
    return spec.resultFor(p_iUsersChoice);
}
