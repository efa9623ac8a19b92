/*
 * Installs one event filter per line edit; on a genuine focus arrival it clears the error mark and
 * selects all text one event-loop pass later. The error mark is a red palette plus a dynamic
 * property that clearError checks. A second property keeps install from adding a filter twice, so
 * it can be rerun after new boxes appear.
 */
#include "util/ui/TextBoxFocusRule.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QTimer>

namespace {
constexpr const char* ErrorMarkProperty = "qvErrorMark";

class FocusFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Focus that comes back with the window (a message box closed) is no new visit of the box.
        const auto reason =
            event->type() == QEvent::FocusIn ? static_cast<QFocusEvent*>(event)->reason() : Qt::OtherFocusReason;
        if (event->type() == QEvent::FocusIn && reason != Qt::ActiveWindowFocusReason &&
            reason != Qt::PopupFocusReason) {
            auto* box = static_cast<QLineEdit*>(watched);
            TextBoxFocusRule::clearError(box);
            // Selecting at once would be undone by the mouse press that gave the focus.
            QTimer::singleShot(0, box, [guard = QPointer<QLineEdit>(box)] {
                if (guard)
                    guard->selectAll();
            });
        }
        // Returning false lets the line edit still handle the focus event itself.
        return false;
    }
};
} // namespace

namespace TextBoxFocusRule {
void install(QWidget* root)
{
    for (QLineEdit* box : root->findChildren<QLineEdit*>()) {
        if (box->property("qvFocusRule").toBool())
            continue;
        box->setProperty("qvFocusRule", true);
        // The filter is a child of the box and is deleted with it.
        box->installEventFilter(new FocusFilter(box));
    }
}

void markError(QLineEdit* box)
{
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, QColor(255, 0, 0));
    palette.setColor(QPalette::Text, QColor(255, 255, 255));
    box->setPalette(palette);
    box->setProperty(ErrorMarkProperty, true);
}

void clearError(QLineEdit* box)
{
    if (!isMarked(box))
        return;
    // An empty QPalette lets the box take its colours from its parent again.
    box->setPalette(QPalette());
    box->setProperty(ErrorMarkProperty, false);
}

bool isMarked(const QLineEdit* box)
{
    return box->property(ErrorMarkProperty).toBool();
}
} // namespace TextBoxFocusRule
