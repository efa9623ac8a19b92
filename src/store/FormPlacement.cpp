/*
 * Loads and stores a window's placement as dword values under the forms key, converting between
 * pixels and twips. When loading, each missing value falls back to the designed rectangle.
 */
#include "store/FormPlacement.h"

#include "store/Registry.h"
#include "store/Twips.h"

using namespace Qt::StringLiterals;

FormPlacement loadFormPlacement(Registry& registry, const QString& formName, const QRect& designed, const QSize& screen)
{
    const auto read = [&](const QString& suffix, int designedPixels) {
        // The default is handed over in twips because stored values are twips, and the result is
        // then converted back to pixels.
        return Twips::toPixels(registry.dwordValue(RegRoot::CurrentUser, RegKeys::Forms, formName + suffix,
                                                   Twips::fromPixels(designedPixels)));
    };
    FormPlacement placement;
    placement.normal = QRect(read(u".x"_s, designed.x()), read(u".y"_s, designed.y()), read(u".w"_s, designed.width()),
                             read(u".h"_s, designed.height()));
    placement.maximized = registry.dwordValue(RegRoot::CurrentUser, RegKeys::Forms, formName + u".maximized"_s, 0) != 0;
    // Only the top-left corner is reset, so an 800x600 window at x 3000 on a 1920-wide screen
    // moves to 0,0 and stays 800x600.
    if (placement.normal.x() > screen.width() || placement.normal.y() > screen.height())
        placement.normal.moveTopLeft({0, 0});
    return placement;
}

void storeFormPlacement(Registry& registry, const QString& formName, const QRect& normal, FormPlacement::State state)
{
    const auto write = [&](const QString& suffix, int value) {
        registry.setDwordValue(RegRoot::CurrentUser, RegKeys::Forms, formName + suffix, value);
    };
    // A minimised window writes nothing, so the last stored normal rectangle and flag are kept.
    switch (state) {
    case FormPlacement::State::Minimized:
        return;
    case FormPlacement::State::Maximized:
        write(u".maximized"_s, -1);
        return;
    case FormPlacement::State::Normal:
        write(u".maximized"_s, 0);
        write(u".x"_s, Twips::fromPixels(normal.x()));
        write(u".y"_s, Twips::fromPixels(normal.y()));
        write(u".w"_s, Twips::fromPixels(normal.width()));
        write(u".h"_s, Twips::fromPixels(normal.height()));
        return;
    }
}
