/*
 * Turns a list of screens into one geometry snapshot and hands the latest snapshot to readers on
 * other threads through an atomic shared pointer. Publishing swaps in a fresh immutable copy, so a
 * reader still holding an earlier one keeps consistent values until it lets go. The maker's
 * manufacturer number is a separate atomic and is not part of the snapshot.
 */
#include "04_Quillan/CursorController/HIDDisplayGeometry.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<std::shared_ptr<const HIDDisplayGeometry>>& published()
{
    // Starts as an empty geometry, not a null pointer, so readers can use the result before the
    // first publication.
    static std::atomic<std::shared_ptr<const HIDDisplayGeometry>> geometry {
        std::make_shared<const HIDDisplayGeometry>()};
    return geometry;
}

std::atomic<std::uint32_t> makerManufacturer {0};

} // namespace

HIDDisplayGeometry makeHIDDisplayGeometry(std::span<const HIDDisplayInfo> screens)
{
    HIDDisplayGeometry geometry;
    if (screens.empty())
        return geometry;
    const double originX = screens.front().bounds.x;
    const double originY = screens.front().bounds.y;
    geometry.displayCount = std::min(screens.size(), HIDDisplayGeometry::kMaxDisplays);
    for (std::size_t d = 0; d < geometry.displayCount; ++d) {
        HIDDisplayInfo& display = geometry.displays[d];
        display = screens[d];
        // With the main display at x 1920 and a second screen at x 0, the main one moves to 0 and
        // the second to -1920.
        display.bounds.x -= originX;
        display.bounds.y -= originY;
    }
    geometry.mainDisplay = geometry.displays[0].bounds;
    geometry.desktopOriginX = originX;
    geometry.desktopOriginY = originY;
    return geometry;
}

void publishHIDDisplayGeometry(const HIDDisplayGeometry& geometry)
{
    published().store(std::make_shared<const HIDDisplayGeometry>(geometry));
}

std::shared_ptr<const HIDDisplayGeometry> currentHIDDisplayGeometry()
{
    return published().load();
}

void setHIDMakerDisplayManufacturer(std::uint32_t manufacturer)
{
    makerManufacturer = manufacturer;
}

std::uint32_t hidMakerDisplayManufacturer()
{
    return makerManufacturer;
}
