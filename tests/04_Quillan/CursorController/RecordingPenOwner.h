/*
 * Stands in for a pen device's owner and turns each contact callback into one line of text that a
 * test can compare. The callbacks all go through one private method, which appends under a mutex
 * and wakes waiting threads, so a test can wait for a number of lines and then read or take them
 * while handlers still run on other threads. The mouse mode is a switch the test sets. A helper
 * publishes a geometry of one display for tests that need coordinates.
 */
#pragma once

#include "04_Quillan/CursorController/HIDArrangerCallback.h"
#include "04_Quillan/CursorController/HIDDisplayGeometry.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

// Records every action a handler sends, as "contact action x,y" ("in" and "out" for proximity), from any thread.
class RecordingPenOwner final : public HIDArrangerPenDevice {
public:
    std::vector<std::string> actions() const
    {
        std::lock_guard lock(m_mutex);
        return m_actions;
    }

    // The actions so far, cleared.
    std::vector<std::string> take()
    {
        std::lock_guard lock(m_mutex);
        // The swap happens under the lock, so an action recorded at the same time lands either in
        // this batch or in the next one and is never lost.
        return std::exchange(m_actions, {});
    }

    // Waits until at least `count` actions were recorded since the last take; false at the time-out.
    bool waitForActions(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const
    {
        std::unique_lock lock(m_mutex);
        // The condition is checked before sleeping, so lines already recorded count: waiting for 6
        // when 8 are there returns true at once.
        return m_recorded.wait_for(lock, timeout, [&] { return m_actions.size() >= count; });
    }

    void contactMoveMouseToXY(std::uint32_t c, std::int32_t x, std::int32_t y) override { record(c, "move", x, y); }
    void contactLeftMouseDownXY(std::uint32_t c, std::int32_t x, std::int32_t y) override { record(c, "down", x, y); }
    void contactLeftMouseUpXY(std::uint32_t c, std::int32_t x, std::int32_t y) override { record(c, "up", x, y); }
    void contactLeftDragMouseToXY(std::uint32_t c, std::int32_t x, std::int32_t y) override { record(c, "drag", x, y); }
    void contactRightMouseDownXY(std::uint32_t c, std::int32_t x, std::int32_t y) override { record(c, "rdown", x, y); }
    void contactRightMouseUpXY(std::uint32_t c, std::int32_t x, std::int32_t y) override { record(c, "rup", x, y); }
    void contactRightDragMouseToXY(std::uint32_t c, std::int32_t x, std::int32_t y) override
    {
        record(c, "rdrag", x, y);
    }
    void contactProximityXYVendorIDProductInRange(std::uint32_t c, std::int32_t x, std::int32_t y,
        std::uint32_t vendorID, std::uint32_t product, bool inRange) override
    {
        // Both ids are stored before the line is recorded, so a test woken by that line already
        // sees them.
        lastVendor = vendorID;
        lastProduct = product;
        record(c, inRange ? "in" : "out", x, y);
    }
    bool isSystemMouseMode() override { return systemMouseMode; }
    bool isDriverPause() override { return false; }
    HIDDevice* hidDevice() const override { return device; }

    // Not owned. Null until the test sets it, and whoever opened the unit keeps it alive.
    HIDDevice* device = nullptr;
    std::atomic<bool> systemMouseMode {false};
    std::atomic<std::uint32_t> lastVendor {0};
    std::atomic<std::uint32_t> lastProduct {0};

private:
    void record(std::uint32_t contact, const char* action, std::int32_t x, std::int32_t y)
    {
        std::lock_guard lock(m_mutex);
        m_actions.push_back(std::to_string(contact) + " " + action + " " + std::to_string(x) + "," + std::to_string(y));
        m_recorded.notify_all();
    }

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_recorded;
    std::vector<std::string> m_actions;
};

// A main display of the given size at the origin, alone.
inline void publishMainDisplay(double width, double height)
{
    HIDDisplayGeometry geometry;
    geometry.mainDisplay = {0, 0, width, height};
    geometry.displays[0] = {geometry.mainDisplay, 0};
    // Only the first entry is filled, so the count must stay 1.
    geometry.displayCount = 1;
    publishHIDDisplayGeometry(geometry);
}

using Actions = std::vector<std::string>;
