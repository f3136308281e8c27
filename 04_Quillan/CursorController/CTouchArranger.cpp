/*
 * Merges finger records from two displays into one list of tracked fingers and queues a full
 * picture of that list whenever a record changes it. A finger is looked up by display and the
 * unit's own id, but is reported under a small arranged id that stays the same while it is
 * tracked. Update drives the rest: seam test, lookup or insertion, then the merged record, all
 * under the channel lock.
 */
#include "04_Quillan/CursorController/CTouchArranger.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool isFingerPressed(std::uint8_t status)
{
    return status & (kHIDFingerTouching | kHIDFingerInRange);
}

} // namespace

CTouchArranger::CTouchArranger()
{
    m_fingers.reserve(kMaxTrackedFingers);
}

bool CTouchArranger::BoundaryCorrection(const _FINGER& finger, std::uint8_t display)
{
    // The seam logic follows a single finger. With two or more tracked it could not tell which one
    // crossed, so every record passes.
    if (m_fingers.size() >= 2) {
        boundary_corrected_flag = false;
        return true;
    }
    Tracked* first = m_fingers.empty() ? nullptr : &m_fingers.front();
    const bool pressed = isFingerPressed(finger.status);
    if (pressed && isSeamEdge(display, finger.x) && m_fingers.size() == 1 && first->second.x != finger.x)
        return false;
    if (!pressed && isInSeamZone(display, finger.x))
        boundary_corrected_flag = true;
    if (boundary_corrected_flag) {
        // The finger crossed the seam: it carries on as the tracked finger.
        if (first)
            first->first = {display, finger.id};
        return true;
    }
    if (!first || display == first->first.display || !isFingerPressed(first->second.status) ||
        !isInSeamZone(display, finger.x) || (display != 1 && display != 2))
        return true;
    // With a pressed finger tracked on display 1 at y 5000, a contact in display 2's zone at y
    // 5900 differs by 900 and is dropped as the same contact. At y 7000 the difference is 2000 and
    // it passes.
    return std::abs(int(finger.y) - int(first->second.y)) >= kSeamYTolerance;
}

// With ids 0 and 2 in use the answer is 1. Update asks only while fewer than six fingers are
// tracked, so one of 0 to 5 is free.
std::uint8_t CTouchArranger::LowestFreeId() const
{
    for (std::uint8_t id = 0; id < kMaxTrackedFingers; ++id) {
        if (std::none_of(m_fingers.begin(), m_fingers.end(), [&](const Tracked& t) { return t.second.id == id; }))
            return id;
    }
    return kMaxTrackedFingers;
}

_TOUCH CTouchArranger::GetMergedTouch(std::uint8_t screenCount)
{
    _TOUCH merged;
    merged.reportId = kHIDReportIdTouch;
    const std::size_t count = std::min(m_fingers.size(), kMaxTrackedFingers);
    for (std::size_t i = 0; i < count; ++i)
        merged.finger[i] = m_fingers[i].second;
    merged.validCount = static_cast<std::uint8_t>(count);
    merged.display = 0;
    merged.screenCount = screenCount;
    // Fingers that lifted are reported once more, then their ids are free.
    std::erase_if(m_fingers, [](const Tracked& t) { return !(t.second.status & kHIDFingerTouching); });
    return merged;
}

void CTouchArranger::Update(const _TOUCH& touch)
{
    Lock();
    if (m_aborted) {
        Unlock();
        return;
    }
    if (touch.validCount == 0) {
        m_fingers.clear();
        m_queue.clear();
        Unlock();
        return;
    }
    bool changed = false;
    const int count = std::min<int>(touch.validCount, kHIDTouchFingers);
    for (int k = 0; k < count; ++k) {
        const _FINGER& finger = touch.finger[k];
        if (!BoundaryCorrection(finger, touch.display))
            continue;
        const _FINGER_ID key {touch.display, finger.id};
        const std::uint16_t x = mergedSeamX(touch.display, finger.x);
        auto tracked =
            std::find_if(m_fingers.begin(), m_fingers.end(), [&](const Tracked& t) { return t.first == key; });
        if (tracked != m_fingers.end()) {
            tracked->second.status = finger.status;
            tracked->second.x = x;
            tracked->second.y = finger.y;
            changed = true;
        } else if (m_fingers.size() < kMaxTrackedFingers) {
            m_fingers.push_back({key, {LowestFreeId(), finger.status, x, finger.y}});
            changed = true;
        }
    }
    if (changed)
        Queue(GetMergedTouch(touch.screenCount));
    Unlock();
}

void CTouchArranger::Abort()
{
    AbortChannel();
    // AbortChannel frees the lock before it returns, so it is taken again for the fingers. An
    // Update that slips in between sees the aborted flag and leaves them alone.
    Lock();
    m_fingers.clear();
    Unlock();
}

// The pointer leads into the vector, so a later insertion or removal can change what it points at.
// Use it before unlocking.
const _FINGER* CTouchArranger::FindFinger(const _FINGER_ID& key) const
{
    const auto tracked =
        std::find_if(m_fingers.begin(), m_fingers.end(), [&](const Tracked& t) { return t.first == key; });
    return tracked == m_fingers.end() ? nullptr : &tracked->second;
}
