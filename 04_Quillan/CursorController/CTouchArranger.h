#pragma once

#include "04_Quillan/CursorController/CArrangerChannel.h"
#include "04_Quillan/CursorController/HIDRecords.h"

#include <utility>
#include <vector>

// The touch channel: merges the fingers of two side-by-side displays, keeps them under small stable ids (0 to 5)
// and queues one arranged touch record per record that changed a finger.
class CTouchArranger : public CArrangerChannel<_TOUCH> {
public:
    static constexpr std::size_t kMaxTrackedFingers = 6;

    CTouchArranger();

    // Dropped while aborted. A valid count of 0 forgets every finger and empties the queue; a count above 6 is
    // read as 6.
    void Update(const _TOUCH& touch);
    // Also forgets every finger.
    void Abort();
    // With the channel locked: the tracked finger of that key, or none.
    const _FINGER* FindFinger(const _FINGER_ID& key) const;
    std::size_t TrackedFingerCount() const { return m_fingers.size(); }

private:
    using Tracked = std::pair<_FINGER_ID, _FINGER>;
    bool BoundaryCorrection(const _FINGER& finger, std::uint8_t display);
    // The arranged record of the tracked fingers; those no longer touching are then forgotten.
    _TOUCH GetMergedTouch(std::uint8_t screenCount);
    std::uint8_t LowestFreeId() const;

    std::vector<Tracked> m_fingers; // in insertion order; room for six is reserved once
};
