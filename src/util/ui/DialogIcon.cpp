/*
 * Creates a label owned by parent that shows the style's standard icon at message-box icon size,
 * aligned to the top.
 */
#include "util/ui/DialogIcon.h"

#include <QLabel>

QLabel* dialogIcon(QWidget* parent, QStyle::StandardPixmap icon)
{
    auto* label = new QLabel(parent);
    QStyle* style = parent->style();
    const int size = style->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, parent);
    label->setPixmap(style->standardIcon(icon, nullptr, parent).pixmap(size));
    label->setAlignment(Qt::AlignTop);
    return label;
}
