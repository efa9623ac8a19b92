#pragma once

// Finding and pressing the controls of the clean-up wizards in their tests.

#include "store/ui/TranslateForm.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

template <typename Widget> Widget* control(QWidget& window, const QString& name)
{
    auto* widget = window.findChild<Widget*>(name);
    if (!widget)
        qFatal("no control %s", qPrintable(name));
    return widget;
}

inline void next(QWidget& wizard)
{
    control<QPushButton>(wizard, QStringLiteral("cmdWeiter"))->click();
}

// The captions of the window's buttons and labels.
inline QStringList captions(QWidget& window)
{
    QStringList texts;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            texts << button->text();
        else if (auto* label = qobject_cast<QLabel*>(widget))
            texts << label->text();
    }
    return texts;
}

// Whether the window's access keys are unique as they stand: the program's check changes no caption.
inline bool accessKeysUnique(QWidget& window)
{
    const QStringList before = captions(window);
    validateAccessKeys(&window);
    return captions(window) == before;
}
