// The end-of-batch step of the event handler: mapping, click snapping and the actions sent.
#include "04_Quillan/CursorController/HIDDisplayGeometry.h"
#include "04_Quillan/CursorController/HIDEventHandler.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Screen areas are kept within this, so that the mapping's products stay far inside 64 bits.
constexpr std::int64_t kAreaLimit = std::int64_t(1) << 24;

std::int64_t truncated(double value)
{
    if (!std::isfinite(value))
        return 0;
    return std::clamp<std::int64_t>(
        static_cast<std::int64_t>(std::clamp<double>(value, -kAreaLimit, kAreaLimit)), -kAreaLimit, kAreaLimit);
}

// Clamps instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536 and throw
// the pointer to the opposite side.
std::int16_t saturate16(std::int64_t value)
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

// Maps a value in [min, max] onto [low, high]; 0 when the range is empty.
std::int64_t mapAxis(std::int64_t value, std::int64_t min, std::int64_t max, std::int64_t low, std::int64_t high)
{
    if (max == min)
        return 0;
    // Multiplying before dividing keeps the precision of integer arithmetic: 5000 in [0, 10000]
    // onto [0, 1920] gives 5000 * 1920 / 10000 = 960. A value outside [min, max] is extrapolated,
    // not clamped.
    return (value - min) * (high - low) / (max - min) + low;
}

const char* pageLabel(std::uint32_t page, std::uint32_t usage)
{
    switch (page) {
    case 0x01: return "  Desktop  ";
    case 0x09: return "  Button   ";
    case 0x0D: return usage == 4 ? " Dig_Touch " : usage == 2 ? "  Dig_Pen  " : "  Dig_???  ";
    default: return "????????";
    }
}

} // namespace

// Needs the lock held. Each contact goes through the same steps: map to the screen, snap, compare
// with what was last sent, send the difference, remember it. The current tables are indexed by
// slot i, but the previous tables and the click times by k, which for touch is the contact id.
void HIDEventHandler::endBatch(HIDEventHandlerCallback* owner, int screenCount)
{
    if (kDumpHIDEventLog) {
        const HIDContact& a = m_contacts[0];
        const HIDContact& b = m_contacts[1];
        qInfo("<%s>[%d], %d, %d, %d, %05d, %05d : %d, %d, %d, %05d, %05d", pageLabel(_primaryUsagePage, _primaryUsage),
            int(m_numValidContact), int(a.contactID), int(a.inRange), int(a.buttonState), a.absoluteX, a.absoluteY,
            int(b.contactID), int(b.inRange), int(b.buttonState), b.absoluteX, b.absoluteY);
    }

    // The screen area, in global display coordinates.
    const std::shared_ptr<const HIDDisplayGeometry> geometry = currentHIDDisplayGeometry();
    // A reference into the snapshot held by the shared pointer above, so the whole batch is mapped
    // with one geometry even if another is published meanwhile.
    const HIDDisplayBounds& main = geometry->mainDisplay;
    std::int64_t left = truncated(main.x);
    std::int64_t top = truncated(main.y);
    std::int64_t bottom = truncated(main.y + main.height);
    std::int64_t right;
    if (screenCount < 2) {
        right = left + truncated(main.width);
        const std::uint32_t maker = hidMakerDisplayManufacturer();
        const std::size_t displays = std::min(geometry->displayCount, HIDDisplayGeometry::kMaxDisplays);
        // The first display with the maker's number replaces the main display as the target area.
        // A maker number of 0 skips the search, since displays without a known maker also carry 0.
        for (std::size_t d = 0; maker && d < displays; ++d) {
            if (geometry->displays[d].edidManufacturer != maker)
                continue;
            const HIDDisplayBounds& bounds = geometry->displays[d].bounds;
            left = truncated(bounds.x);
            top = truncated(bounds.y);
            bottom = truncated(bounds.y + bounds.height);
            right = truncated(bounds.x + bounds.width);
            break;
        }
    } else {
        // Several screens count as one strip of equal widths starting at the main display: with
        // left 0, width 1920 and a count of 2, right is 3840. Top and bottom stay those of the
        // main display.
        right = left + truncated(main.width) * std::min(screenCount, 255);
    }
    // Only this edge can pass the limit, because it is the one built by adding to or multiplying
    // values that were already truncated.
    right = std::clamp(right, -kAreaLimit, kAreaLimit);

    const bool isTouchScreen = _primaryUsagePage == 0x0D && _primaryUsage == 4;
    const bool isPen = _primaryUsagePage == 0x0D && _primaryUsage == 2;
    // Touch handles as many slots as the record declared valid; other interfaces handle two. Both
    // are capped by m_maxContact.
    const std::uint32_t count = std::min(isTouchScreen ? m_numValidContact : 2u, m_maxContact);
    if (count < 1)
        return;
    const double now = m_clock();
    const auto vendor = static_cast<std::uint32_t>(_vendorID);
    const auto product = static_cast<std::uint32_t>(_productID);

    for (std::uint32_t i = 0; i < count; ++i) {
        HIDContact& contact = m_contacts[i];
        std::uint32_t k = i;
        if (isTouchScreen) {
            // The id is about to index the per-contact tables, so one outside them skips this
            // contact while the rest of the batch goes on.
            if (contact.contactID >= kMaxContacts) {
                if (m_contactIdLog.allow())
                    qWarning("Invalid contact index(%d/%d)", int(contact.contactID), int(kMaxContacts));
                continue;
            }
            // State follows the finger, not its slot: if finger 3 arrives in slot 0, it is still
            // compared with entry 3 of the previous tables.
            k = contact.contactID;
        }
        // Interfaces outside the Digitizer page count as permanently in range, so they never reach
        // the leaving branch below.
        bool inRange = _primaryUsagePage == 0x0D ? contact.inRange != 0 : true;
        const HIDContact& previous = m_contacts_prev[k];

        std::int64_t minX = contact.minX, maxX = contact.maxX, minY = contact.minY, maxY = contact.maxY;
        // Without a usable range on both axes, the screen area serves as the input range too, so
        // coordinates pass through unchanged as long as that area is not empty.
        if (minX >= maxX || minY >= maxY) {
            minX = left;
            maxX = right;
            minY = top;
            maxY = bottom;
        }
        HIDScreenPoint point {saturate16(mapAxis(contact.absoluteX, minX, maxX, left, right)),
            saturate16(mapAxis(contact.absoluteY, minY, maxY, top, bottom))};
        m_mousePoints[i] = point;

        // A fresh press keeps its first point while the pen stays near it for a moment.
        const std::uint32_t previousButtons = previous.buttonState;
        // Bits that differ from the last batch: previous 1 and current 3 give 2, so only the right
        // button changed.
        const std::uint32_t changed = previousButtons ^ contact.buttonState;
        HIDClickTime& click = m_clickTime[k];
        if ((changed & 1) && (contact.buttonState & 1))
            click = {now, point};
        // With the default thresholds, a press at (100, 100) followed 0.1 s later by (105, 103) is
        // still reported at (100, 100). The first failed test zeroes lastClickTime, so coming back
        // near the point does not resume the snap; only a new press of bit 0 does.
        if (click.lastClickTime != 0 && now - click.lastClickTime < kDoubleClickThreshold_Time &&
            std::abs(point.x - click.lastClickLoc.x) < kDoubleClickThreshold_X &&
            std::abs(point.y - click.lastClickLoc.y) < kDoubleClickThreshold_Y)
            point = click.lastClickLoc;
        else
            click.lastClickTime = 0;

        // Compares the snapped point with the last one sent, so jitter during a snap does not
        // count as movement.
        const bool moved = point != m_mousePoints_prev[k];
        bool leavesNow = false; // a pen out of range that neither pressed nor moved goes straight to leaving
        if (isPen && !inRange) {
            if (!changed && !moved) {
                leavesNow = true;
            } else {
                // A pen report that is out of range but still carries a change is handled as in
                // range, so its last button or movement action goes out first. Leaving then waits
                // for a batch that is out of range with nothing changed.
                contact.inRange = 1;
                inRange = true;
            }
        }
        if (!leavesNow) {
            // Entering is announced before any button or movement action of the same batch.
            if (inRange && !previous.inRange)
                owner->contactProximityXYVendorIDProductInRange(k, point.x, point.y, vendor, product, true);
            // Button actions carry the point themselves, so a batch with a button change sends no
            // separate move. Previous 1 and current 2 give changed 3: pressed 2, released 1.
            if (changed && inRange) {
                dispatchTabletButtonEvent(
                    owner, k, changed & contact.buttonState, changed & ~contact.buttonState, point);
            } else if (!changed && moved && inRange) {
                // Left wins over right when both are held. Bit 2 held alone matches no branch, so
                // its movement sends nothing.
                if (contact.buttonState & 1)
                    owner->contactLeftDragMouseToXY(k, point.x, point.y);
                else if (contact.buttonState & 2)
                    owner->contactRightDragMouseToXY(k, point.x, point.y);
                else if (!contact.buttonState)
                    owner->contactMoveMouseToXY(k, point.x, point.y);
            }
        }
        if (!inRange && previous.inRange) {
            // Buttons held before leaving are released before proximity ends, and buttonState is
            // cleared so that the copy kept below does not remember them as held.
            if (previousButtons) {
                dispatchTabletButtonEvent(owner, k, 0, previousButtons, point);
                contact.buttonState = 0;
            }
            owner->contactProximityXYVendorIDProductInRange(k, point.x, point.y, vendor, product, false);
        }
        m_contacts_prev[k] = contact;
        // Stores the range state as it was acted on, which can differ from the reported one, so
        // the next batch compares with what the owner was told.
        m_contacts_prev[k].inRange = inRange;
        m_mousePoints_prev[k] = point;
    }
}
