#pragma once

#include "util/QvError.h"

// Runs f and gives the number of the QvError it threw, 0 when it threw none.
template <typename F> int errorOf(F f, QString* description = nullptr)
{
    try {
        f();
    } catch (const QvError& error) {
        if (description)
            *description = error.description();
        return error.number();
    }
    return 0;
}
