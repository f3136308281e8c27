/*
 * Parses a binary keyboard layout, in either byte order, into key rectangles that share outline
 * shapes. KCAP_parseLayout pulls the fields through one FieldReader strictly in sequence, builds
 * one shape per record, places that record's keys, and finally shifts all keys into a frame with a
 * margin. Input that ends early or exceeds a limit is refused with a reason, and no partial layout
 * is returned.
 */
#include "04_Quillan/ToolBar/KEYDATA.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

using platform::Rect;

Rect ZAMKeyShape::bounds() const
{
    // Set at the first rectangle that is not empty, so the initial zeros don't pull the bounds
    // towards the origin. With none, the result is a zero rectangle.
    bool any = false;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const Rect& rect : rects) {
        if (rect.isEmpty())
            continue;
        minX = any ? std::min(minX, rect.minX()) : rect.minX();
        minY = any ? std::min(minY, rect.minY()) : rect.minY();
        maxX = any ? std::max(maxX, rect.maxX()) : rect.maxX();
        maxY = any ? std::max(maxY, rect.maxY()) : rect.maxY();
        any = true;
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

KEYDATA::KEYDATA(const Rect& rect, std::shared_ptr<const ZAMKeyShape> shape, std::int16_t keyCode)
    : _rect(rect), _shape(std::move(shape)), _keyCode(keyCode)
{
}

namespace {

// Reads 16-bit fields in order, never past the end; once a read fails every later one fails too.
class FieldReader {
public:
    FieldReader(std::span<const std::uint8_t> bytes, bool bigEndian) : m_bytes(bytes), m_bigEndian(bigEndian) {}

    std::optional<std::uint16_t> next()
    {
        // The offset moves only after two bytes were found, so it never passes the size and the
        // unsigned subtraction cannot wrap. A single byte left over counts as the end.
        if (m_failed || m_bytes.size() - m_offset < 2) {
            m_failed = true;
            return std::nullopt;
        }
        const std::uint8_t first = m_bytes[m_offset], second = m_bytes[m_offset + 1];
        m_offset += 2;
        // Bytes 01 02 read as 258 in big-endian order and as 513 in little-endian order.
        return static_cast<std::uint16_t>(m_bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    std::optional<std::int16_t> nextSigned()
    {
        const std::optional<std::uint16_t> field = next();
        return field ? std::optional<std::int16_t>(static_cast<std::int16_t>(*field)) : std::nullopt;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_offset = 0;
    bool m_bigEndian = false;
    bool m_failed = false;
};

// Returns the empty result so that callers can report and leave in one statement; the error
// pointer may be null.
std::optional<ZAMKeyboardLayout> refuse(std::string* error, const char* reason)
{
    if (error)
        *error = reason;
    return std::nullopt;
}

// Keeps the low 16 bits as a signed value: 40000 becomes -25536.
std::int16_t wrapped(int value)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

// The record's outline: one rectangle per point, from the previous point (the first from (0, 0)).
// Two points make an L: the rectangles are stretched to overlap so that no seam shows.
std::shared_ptr<ZAMKeyShape> outline(const std::vector<std::pair<std::int16_t, std::int16_t>>& points)
{
    auto shape = std::make_shared<ZAMKeyShape>();
    int previousV = 0, previousH = 0;
    for (const auto& [v, h] : points) {
        // Layout units are doubled, and a point above or left of the previous one still gives a
        // positive size.
        shape->rects.emplace_back(2.0 * std::min<int>(previousH, h), 2.0 * std::min<int>(previousV, v),
            2.0 * std::abs(h - previousH), 2.0 * std::abs(v - previousV));
        previousV = v;
        previousH = h;
    }
    if (shape->rects.size() == 2) {
        Rect& first = shape->rects[0];
        Rect& second = shape->rects[1];
        // For points (20, 30) and (40, 10), given as v and h, the first rectangle shrinks from
        // height 40 to 34 and the second starts at y 34 instead of 40, with its bottom still at
        // 80.
        first.size.height -= 6;
        second = Rect(second.minX() + 0.5, second.minY() - 6, second.width() - 0.5, second.height() + 6);
    }
    return shape;
}

} // namespace

std::optional<ZAMKeyboardLayout> KCAP_parseLayout(
    std::span<const std::uint8_t> bytes, bool bigEndian, std::string* error)
{
    FieldReader reader(bytes, bigEndian);
    std::optional<std::int16_t> bounds[4];
    for (auto& field : bounds)
        field = reader.nextSigned();
    for (int skipped = 0; skipped < 4; ++skipped)
        reader.next();
    // A failed read makes all later ones fail, so a count that was read proves that the four
    // bounds were read too.
    const std::optional<std::uint16_t> recordCount = reader.next();
    if (!recordCount)
        return refuse(error, "the layout ends inside its header");
    if (*recordCount > kMaxShapeRecords)
        return refuse(error, "the layout has too many key shapes");

    ZAMKeyboardLayout layout;
    // The bounds are used as top, left, bottom, right; each difference wraps to 16 bits before it
    // is doubled.
    const int height = 2 * wrapped(*bounds[2] - *bounds[0]);
    layout.contentSize = platform::Size(2.0 * wrapped(*bounds[3] - *bounds[1]), height);

    // Starts at the opposite extremes so that the first key replaces them all; lowest() is needed
    // because min() is the smallest positive double.
    double minX = std::numeric_limits<double>::max(), minY = minX;
    double maxX = std::numeric_limits<double>::lowest(), maxY = maxX;
    std::vector<KEYDATA> keys;
    for (std::uint16_t record = 0; record < *recordCount; ++record) {
        const std::optional<std::uint16_t> lastPoint = reader.next();
        if (!lastPoint)
            return refuse(error, "the layout ends inside a key shape");
        // The field holds the index of the last point, so 0 means one point and the limit is
        // checked against one more.
        if (std::size_t(*lastPoint) + 1 > kMaxOutlinePoints)
            return refuse(error, "a key shape has too many outline points");
        std::vector<std::pair<std::int16_t, std::int16_t>> points;
        for (int point = 0; point <= *lastPoint; ++point) {
            // The two reads are separate declarators, which run left to right, so v is taken
            // before h.
            const std::optional<std::int16_t> v = reader.nextSigned(), h = reader.nextSigned();
            if (!v || !h)
                return refuse(error, "the layout ends inside a key outline");
            points.emplace_back(*v, *h);
        }
        const std::shared_ptr<const ZAMKeyShape> shape = outline(points);
        const Rect shapeBounds = shape->bounds();

        const std::optional<std::uint16_t> lastKey = reader.next();
        if (!lastKey)
            return refuse(error, "the layout ends before a key list");
        if (std::size_t(*lastKey) + 1 > kMaxRecordKeys)
            return refuse(error, "a key shape has too many keys");
        // Key positions add up within a record and start again from zero in the next.
        std::int16_t positionV = 0, positionH = 0;
        for (int key = 0; key <= *lastKey; ++key) {
            const std::optional<std::uint16_t> code = reader.next();
            const std::optional<std::int16_t> dv = reader.nextSigned(), dh = reader.nextSigned();
            if (!code || !dv || !dh)
                return refuse(error, "the layout ends inside a key");
            // Offsets are relative to the previous key and doubled: horizontal steps of 10 and 15
            // put the keys at 20 and 50.
            positionV = wrapped(positionV + 2 * *dv);
            positionH = wrapped(positionH + 2 * *dh);
            // Flips y to count from the bottom: with height 200, position 20 and a shape 40 high,
            // the key starts at 140.
            const Rect rect(
                positionH, height - positionV - shapeBounds.height(), shapeBounds.width(), shapeBounds.height());
            // The extents drop fractions towards zero, while the key rectangle keeps its own.
            minX = std::min(minX, static_cast<double>(static_cast<long>(rect.minX())));
            minY = std::min(minY, static_cast<double>(static_cast<long>(rect.minY())));
            maxX = std::max(maxX, static_cast<double>(static_cast<long>(rect.maxX())));
            maxY = std::max(maxY, static_cast<double>(static_cast<long>(rect.maxY())));
            keys.emplace_back(rect, shape, static_cast<std::int16_t>(*code));
        }
    }
    // Without keys the extremes would still stand and give a meaningless size; zeros give a frame
    // of 20 by 28.
    if (keys.empty())
        minX = minY = maxX = maxY = 0;
    layout.frameSize = platform::Size(maxX - minX + 20, maxY - minY + 28);
    if (layout.frameSize.width > kMaxPanelExtent || layout.frameSize.height > kMaxPanelExtent)
        return refuse(error, "the layout makes a panel too large");
    layout.keys.reserve(keys.size());
    // A second pass, since the smallest x and y are known only after the last key. They land at
    // 10, which leaves 10 on the far side across and 18 at the high end of y.
    for (const KEYDATA& key : keys)
        layout.keys.emplace_back(
            Rect(key.rect().minX() + 10 - minX, key.rect().minY() + 10 - minY, key.rect().width(), key.rect().height()),
            key.shape(), key.keyCode());
    return layout;
}
