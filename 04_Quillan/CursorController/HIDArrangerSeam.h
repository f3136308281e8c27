#pragma once

#include <cstdint>

// The seam between two side-by-side displays, in 16-bit display coordinates before merging.
inline constexpr std::uint16_t kSeamEdgeDisplay1 = 0x7FFE;
inline constexpr std::uint16_t kSeamEdgeDisplay2 = 1;
inline constexpr std::uint16_t kSeamZoneDisplay1 = 0x7000; // display 1: x at or above
inline constexpr std::uint16_t kSeamZoneDisplay2 = 0x0FFF; // display 2: x at or below
inline constexpr int kSeamYTolerance = 1600; // a smaller jump in y is the same contact
inline constexpr std::uint32_t kSeamHoldMilliseconds = 100;

// Whether x is the edge value of its display.
inline bool isSeamEdge(std::uint8_t display, std::uint16_t x)
{
    return (display == 1 && x == kSeamEdgeDisplay1) || (display == 2 && x == kSeamEdgeDisplay2);
}

// Whether x lies in the seam zone of its display.
inline bool isInSeamZone(std::uint8_t display, std::uint16_t x)
{
    return (display == 1 && x >= kSeamZoneDisplay1) || (display == 2 && x <= kSeamZoneDisplay2);
}

// Merged x of two side-by-side displays: display 2 adds 0x8000 (in 16 bits).
inline std::uint16_t mergedSeamX(std::uint8_t display, std::uint16_t x)
{
    return display == 2 ? static_cast<std::uint16_t>(x + 0x8000) : x;
}

// Whether a merged x lies in the band where releases are held: 0x7000 to 0x8FFF.
inline bool isInSeamBand(std::uint16_t mergedX)
{
    return static_cast<std::uint16_t>(mergedX - 0x7000) <= 8191;
}
