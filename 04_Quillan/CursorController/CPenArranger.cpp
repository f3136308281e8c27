/*
 * Filters one pen's records at the seam, converts the accepted ones to merged coordinates and
 * queues them for the pen's worker. The test, the conversion and the queueing happen under one
 * lock, so the worker sees whole records in the order they came.
 */
#include "04_Quillan/CursorController/CPenArranger.h"

#include <cstdlib>

namespace {

bool isPenPressed(std::uint8_t status)
{
    return status & (kHIDPenTip | kHIDPenSide);
}

} // namespace

bool CPenArranger::BoundaryCorrection(const _PEN& pen)
{
    const bool pressed = isPenPressed(pen.status);
    if (pressed && isSeamEdge(pen.display, pen.x) && m_reference.x != pen.x)
        return false;
    if (!pressed && isInSeamZone(pen.display, pen.x)) {
        // The flag stays up until the worker handles the record after a held release, or its wait
        // runs out.
        boundary_corrected_flag = true;
        return true;
    }
    if (boundary_corrected_flag || !pressed || !isPenPressed(m_reference.status) || pen.display == m_lastDisplay ||
        !isInSeamZone(pen.display, pen.x))
        return true;
    return std::abs(int(pen.y) - int(m_reference.y)) >= kSeamYTolerance;
}

void CPenArranger::Update(const _PEN& pen)
{
    Lock();
    if (!m_aborted && BoundaryCorrection(pen)) {
        _PEN merged = pen;
        GetPosOnMultiDisplay(pen.display, &merged.x, &merged.y);
        merged.display = 0;
        m_lastDisplay = merged.x < 0x7FFF ? 1 : 2;
        Queue(merged);
    }
    Unlock();
}
