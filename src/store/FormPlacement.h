#pragma once

#include <QRect>
#include <QString>

class Registry;

// How a resizable dialog last stood on the screen, kept per window name in "\forms" of the current user:
// "<name>.maximized" (-1 maximised, 0 normal) and, for a normal window, "<name>.x", ".y", ".w", ".h" in twips.
struct FormPlacement {
    enum class State { Normal, Maximized, Minimized };

    QRect normal; // in logical pixels
    bool maximized = false;
};

// The stored placement of formName, else the designed one; a window whose left or top lies beyond the
// screen is moved to 0, 0.
FormPlacement loadFormPlacement(Registry& registry, const QString& formName, const QRect& designed,
                                const QSize& screen);
// Stores the placement on closing: a maximised window only its flag, a normal one its flag and rectangle, a
// minimised one nothing.
void storeFormPlacement(Registry& registry, const QString& formName, const QRect& normal, FormPlacement::State state);
