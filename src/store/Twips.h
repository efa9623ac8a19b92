#pragma once

// Window sizes in the settings are kept in twips (1/1440 inch), 15 to a logical pixel at 100 % scaling.
namespace Twips {
inline constexpr int PerPixel = 15;
constexpr int toPixels(int twips)
{
    return twips / PerPixel;
}
constexpr int fromPixels(int pixels)
{
    return pixels * PerPixel;
}
} // namespace Twips
