#include "store/ui/TranslateForm.h"

#include "store/Translator.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <optional>

namespace {
// The widgets of window itself, not those of dialogs or pop-ups that are windows of their own.
template <typename T> QList<T*> ownWidgets(QWidget* window)
{
    QList<T*> result;
    for (T* widget : window->findChildren<T*>()) {
        if (widget->window() == window)
            result.append(widget);
    }
    return result;
}

// The caption of the kinds of controls that carry an access key: labels, buttons (push, tool, check, radio)
// and group boxes.
std::optional<QString> captionOf(QWidget* widget)
{
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return group->title();
    return std::nullopt;
}

void setCaption(QWidget* widget, const QString& caption)
{
    if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(caption);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(caption);
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        group->setTitle(caption);
}

// A caption split at its access key: the shown text ("&&" is a literal "&") and the position of the letter
// after the first single "&", or -1.
struct AccessKey {
    QString shown;
    qsizetype position = -1;
};

AccessKey parseAccessKey(const QString& caption)
{
    AccessKey key;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] != u'&') {
            key.shown += caption[i];
        } else if (i + 1 < caption.size() && caption[i + 1] == u'&') {
            key.shown += u'&';
            ++i;
        } else if (key.position < 0) {
            key.position = key.shown.size();
        }
    }
    if (key.position >= key.shown.size())
        key.position = -1; // a trailing "&" marks no letter
    return key;
}

QString withAccessKey(const QString& shown, qsizetype position)
{
    QString caption;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (i == position)
            caption += u'&';
        caption += shown[i] == u'&' ? QStringLiteral("&&") : QString(shown[i]);
    }
    return caption;
}

void addAccessLetter(QSet<QChar>& letters, const QString& caption)
{
    const AccessKey key = parseAccessKey(caption);
    if (key.position >= 0)
        letters.insert(key.shown[key.position].toLower());
}

// The pages a widget lies on: for each stack of pages above it (the pages of a tab widget or a wizard), the
// page it lies in.
QHash<QStackedWidget*, QWidget*> pagesOf(QWidget* widget)
{
    QHash<QStackedWidget*, QWidget*> pages;
    for (QWidget* child = widget; child && !child->isWindow(); child = child->parentWidget()) {
        if (auto* stack = qobject_cast<QStackedWidget*>(child->parentWidget()))
            pages.insert(stack, child);
    }
    return pages;
}

// Whether two controls can be on the screen together: not when they lie on different pages of one stack. Only
// a visible control answers to its access key, so controls on different pages may share a letter.
bool shownTogether(const QHash<QStackedWidget*, QWidget*>& pages, QWidget* other)
{
    for (const auto& [stack, page] : pagesOf(other).asKeyValueRange()) {
        const auto found = pages.constFind(stack);
        if (found != pages.cend() && *found != page)
            return false;
    }
    return true;
}

// The access letters (lower case) of the menu bar's menus, the tabs and every captioned control that can be on
// the screen together with the control except.
QSet<QChar> lettersInUse(QWidget* window, QWidget* except)
{
    const QHash<QStackedWidget*, QWidget*> pages = pagesOf(except);
    QSet<QChar> letters;
    for (QMenuBar* menuBar : ownWidgets<QMenuBar>(window)) {
        for (QAction* action : menuBar->actions())
            addAccessLetter(letters, action->text());
    }
    for (QWidget* widget : ownWidgets<QWidget>(window)) {
        if (widget == except || !shownTogether(pages, widget))
            continue;
        if (const std::optional<QString> caption = captionOf(widget))
            addAccessLetter(letters, *caption);
    }
    for (QTabBar* tabBar : ownWidgets<QTabBar>(window)) {
        if (!shownTogether(pages, tabBar))
            continue;
        for (int tab = 0; tab < tabBar->count(); ++tab)
            addAccessLetter(letters, tabBar->tabText(tab));
    }
    return letters;
}

bool isLatinLetter(QChar c)
{
    const QChar upper = c.toUpper();
    return upper >= u'A' && upper <= u'Z';
}

void translateMenu(const QList<QAction*>& actions, Translator& translator)
{
    for (QAction* action : actions) {
        if (!action->text().isEmpty())
            action->setText(translator.translate(action->text()));
        if (QMenu* menu = action->menu())
            translateMenu(menu->actions(), translator);
    }
}

void translateControl(QWidget* widget, Translator& translator)
{
    if (const std::optional<QString> caption = captionOf(widget); caption && !caption->isEmpty())
        setCaption(widget, translator.translate(*caption));
    if ((qobject_cast<QPushButton*>(widget) || qobject_cast<QToolButton*>(widget)) && !widget->toolTip().isEmpty())
        widget->setToolTip(translator.translate(widget->toolTip()));
}

void translateTabs(QTabBar* tabBar, Translator& translator)
{
    for (int tab = 0; tab < tabBar->count(); ++tab) {
        if (!tabBar->tabText(tab).isEmpty())
            tabBar->setTabText(tab, translator.translate(tabBar->tabText(tab)));
        if (!tabBar->tabToolTip(tab).isEmpty())
            tabBar->setTabToolTip(tab, translator.translate(tabBar->tabToolTip(tab)));
    }
}

void translateHeaders(QWidget* widget, Translator& translator)
{
    if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
        QTreeWidgetItem* header = tree->headerItem();
        for (int column = 0; header && column < header->columnCount(); ++column)
            header->setText(column, translator.translate(header->text(column)));
    } else if (auto* table = qobject_cast<QTableWidget*>(widget)) {
        for (int column = 0; column < table->columnCount(); ++column) {
            if (QTableWidgetItem* item = table->horizontalHeaderItem(column))
                item->setText(translator.translate(item->text()));
        }
    }
}
} // namespace

void translateForm(QWidget* window, Translator& translator)
{
    window->setWindowTitle(translator.translate(window->windowTitle()));
    for (QMenuBar* menuBar : ownWidgets<QMenuBar>(window))
        translateMenu(menuBar->actions(), translator);
    const QList<QWidget*> widgets = ownWidgets<QWidget>(window);
    for (QWidget* widget : widgets) {
        translateControl(widget, translator);
        translateHeaders(widget, translator);
        // A tab widget's tabs are those of its tab bar, which is one of the widgets as well.
        if (auto* tabBar = qobject_cast<QTabBar*>(widget))
            translateTabs(tabBar, translator);
    }
    validateAccessKeys(window);
}

void checkAccessKey(QWidget* window, QWidget* control)
{
    const std::optional<QString> caption = captionOf(control);
    if (!caption)
        return;
    const AccessKey key = parseAccessKey(*caption);
    if (key.position < 0)
        return;
    const QSet<QChar> used = lettersInUse(window, control);
    const QString& shown = key.shown;
    qsizetype chosen = key.position;
    if (used.contains(shown[chosen].toLower())) {
        // The next free letter A-Z after the taken one, wrapping around; none free keeps the first.
        for (qsizetype step = 1; step < shown.size(); ++step) {
            const qsizetype candidate = (key.position + step) % shown.size();
            if (isLatinLetter(shown[candidate]) && !used.contains(shown[candidate].toLower())) {
                chosen = candidate;
                break;
            }
        }
    }
    setCaption(control, withAccessKey(shown, chosen));
}

void validateAccessKeys(QWidget* window)
{
    for (QWidget* widget : ownWidgets<QWidget>(window)) {
        if (captionOf(widget))
            checkAccessKey(window, widget);
    }
}

void validateMenuAccessKeys(QMenu* menu)
{
    QSet<QChar> used;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        const AccessKey key = parseAccessKey(action->text());
        if (key.position < 0)
            continue;
        const QString& shown = key.shown;
        qsizetype chosen = key.position;
        for (qsizetype step = 0; step < shown.size() && used.contains(shown[chosen].toLower()); ++step) {
            const qsizetype candidate = (key.position + step + 1) % shown.size();
            if (isLatinLetter(shown[candidate]) && !used.contains(shown[candidate].toLower()))
                chosen = candidate;
        }
        used.insert(shown[chosen].toLower());
        if (chosen != key.position)
            action->setText(withAccessKey(shown, chosen));
    }
}
