#pragma once

#include "04_Quillan/CursorController/CArrangerChannel.h"
#include "04_Quillan/CursorController/HIDRecords.h"

// The channel of one pen: merged pen records, with the seam test that keeps false presses at the seam out.
class CPenArranger : public CArrangerChannel<_PEN> {
public:
    // Tests the record at the seam and queues it merged (display 2 adds 0x8000 to x; display becomes 0).
    // Dropped while aborted.
    void Update(const _PEN& pen);
    // Display of the last queued record: 1 when its merged x is below 0x7FFF, else 2 (0 before any).
    std::uint8_t LastDisplay() const { return m_lastDisplay; }
    void Abort() { AbortChannel(); }

private:
    // Whether the record passes the seam test; sets the corrected flag for a release in the seam zone.
    bool BoundaryCorrection(const _PEN& pen);

    std::uint8_t m_lastDisplay = 0;
    // The previous pen position the seam test compares with. Nothing records it, so only the edge drop and the
    // corrected flag act.
    _PEN m_reference;
};
