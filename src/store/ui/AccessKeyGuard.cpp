/*
 * Installs one application-wide event filter. Whenever a top-level window is shown, it re-spreads
 * clashing access keys: a menu among its own entries, any other window across its captioned
 * controls.
 */
#include "store/ui/AccessKeyGuard.h"

#include "store/ui/TranslateForm.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>

namespace {
class AccessKeyFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow())
            return false;
        if (auto* menu = qobject_cast<QMenu*>(widget))
            validateMenuAccessKeys(menu);
        else
            validateAccessKeys(widget);
        return false;
    }
};
} // namespace

void guardAccessKeys(QApplication& application)
{
    // The filter is parented to the application, so it lives exactly as long as it does.
    application.installEventFilter(new AccessKeyFilter(&application));
}
