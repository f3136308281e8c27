#include "04_Quillan/CursorController/HIDDisplayGeometry.h"

#include <atomic>

namespace {

std::atomic<std::shared_ptr<const HIDDisplayGeometry>>& published()
{
    static std::atomic<std::shared_ptr<const HIDDisplayGeometry>> geometry {
        std::make_shared<const HIDDisplayGeometry>()};
    return geometry;
}

std::atomic<std::uint32_t> makerManufacturer {0};

} // namespace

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
