#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

// Bounds in global display coordinates: origin at the top left of the main display, y down.
struct HIDDisplayBounds {
    double x = 0, y = 0, width = 0, height = 0;
};

struct HIDDisplayInfo {
    HIDDisplayBounds bounds;
    std::uint32_t edidManufacturer = 0; // the display's EDID manufacturer number; 0 when unknown
};

// What the event handler knows of the displays: the main display and the active displays in order (at most 8).
// The main thread publishes a new one on every screen change; input threads read the latest.
struct HIDDisplayGeometry {
    static constexpr std::size_t kMaxDisplays = 8;
    HIDDisplayBounds mainDisplay;
    // The main display's top-left corner in the desktop's own coordinates (the X root window's), where global
    // display coordinates are posted to the window system.
    double desktopOriginX = 0, desktopOriginY = 0;
    std::array<HIDDisplayInfo, kMaxDisplays> displays {};
    std::size_t displayCount = 0;
};

// The geometry of a list of screens whose first entry is the main display, their frames in the desktop's own
// coordinates (y down): every frame moves so that the main display's top-left corner becomes the origin, and the
// first 8 screens are kept. No screens give an empty geometry.
HIDDisplayGeometry makeHIDDisplayGeometry(std::span<const HIDDisplayInfo> screens);

void publishHIDDisplayGeometry(const HIDDisplayGeometry& geometry);
// The latest published geometry; an empty one before the first publication.
std::shared_ptr<const HIDDisplayGeometry> currentHIDDisplayGeometry();

// The EDID manufacturer number of the maker's own displays, whose surface a single-display unit covers;
// 0 (none) until the maker's unit list supplies it.
void setHIDMakerDisplayManufacturer(std::uint32_t manufacturer);
std::uint32_t hidMakerDisplayManufacturer();
