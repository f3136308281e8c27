// Binary property lists ("bplist00"): objects, then a table of their offsets, then a 32-byte
// trailer giving the sizes of offsets and object references, the object count, the top object
// and where the offset table starts. Written and read here rather than through libplist, whose
// binary writer does not keep dates and whose reader cannot tell every integer and date exactly.

#include "platform/foundation/PropertyListDetail.h"

#include "platform/foundation/Utf8.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace platform::detail {

namespace {

// Eight characters without a terminating zero. Offsets count from the first of them, so the
// earliest an object can start is 8.
constexpr std::uint8_t kMagic[8] = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
// Six unused bytes, two one-byte sizes and three eight-byte numbers.
constexpr std::size_t kTrailerSize = 32;

// The smallest of the widths 1, 2, 4 and 8 that holds the value: 255 takes 1, 256 takes 2, 65536
// takes 4. Three bytes are not used, because an integer marker stores the width as a power of two.
int bytesFor(std::uint64_t value)
{
    if (value <= 0xFF)
        return 1;
    if (value <= 0xFFFF)
        return 2;
    if (value <= 0xFFFFFFFFu)
        return 4;
    return 8;
}

// Writes the lowest `size` bytes, highest first: 0x1234 in two bytes gives 12 34. Higher bits are
// dropped, so the caller must pick a wide enough size.
void putBigEndian(Bytes& out, std::uint64_t value, int size)
{
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Collects the objects of a value tree in depth-first order and writes them out.
class BinaryWriter {
public:
    explicit BinaryWriter(Error* error) : m_error(error) {}

    // Works in two passes, because the width of a reference depends on the number of objects and
    // must be known before the first container is written. A writer serves one call: the count is
    // not reset and the output is moved out.
    std::optional<Bytes> write(const Value& root)
    {
        if (!countObjects(root, 1))
            return std::nullopt;
        // The highest index decides, not the count: 256 objects still fit one-byte references, 257
        // need two.
        m_refSize = bytesFor(m_objectCount == 0 ? 0 : m_objectCount - 1);
        m_out.assign(std::begin(kMagic), std::end(kMagic));
        m_offsets.reserve(m_objectCount);
        writeObject(root);

        const std::uint64_t tableOffset = m_out.size();
        // Every object starts before the table, so a width that holds the table's own offset holds
        // all the entries.
        const int offsetSize = bytesFor(tableOffset);
        for (std::uint64_t offset : m_offsets)
            putBigEndian(m_out, offset, offsetSize);
        // The trailer has a fixed layout that the reader takes apart by position: padding, offset
        // width, reference width, object count, top object, table offset.
        m_out.insert(m_out.end(), 6, 0);
        m_out.push_back(static_cast<std::uint8_t>(offsetSize));
        m_out.push_back(static_cast<std::uint8_t>(m_refSize));
        putBigEndian(m_out, m_offsets.size(), 8);
        // The top object is number 0, as writeObject() was started with the root.
        putBigEndian(m_out, 0, 8);
        putBigEndian(m_out, tableOffset, 8);
        return std::move(m_out);
    }

private:
    bool fail(std::string description)
    {
        setError(m_error, makeError(PropertyList::kErrorDomain, PropertyList::CannotWrite, std::move(description)));
        return false;
    }

    // Checks that the tree can be written and counts its objects (keys count as objects).
    bool countObjects(const Value& value, int depth)
    {
        // The root has depth 1. The reader applies the same limit.
        if (depth > PropertyList::kMaxDepth)
            return fail("property list nests too deeply");
        // This count must match the entries writeObject() and writeString() add to m_offsets, or
        // the references could be too narrow. {"a": 1, "b": [2]} counts 6: the dictionary, two
        // keys, the 1, the array and the 2.
        ++m_objectCount;
        switch (value.type()) {
        case Value::Type::Null: return fail("null cannot be written to a property list");
        case Value::Type::String:
            // Checked before any output, so that putString() can decode the text without handling
            // errors.
            if (!isValidUtf8(*value.asString()))
                return fail("string is not valid UTF-8");
            return true;
        case Value::Type::Array:
            for (const Value& item : *value.asArray())
                if (!countObjects(item, depth + 1))
                    return false;
            return true;
        case Value::Type::Dictionary:
            for (const auto& [key, item] : *value.asDictionary()) {
                if (!isValidUtf8(key))
                    return fail("dictionary key is not valid UTF-8");
                // Each key is written as an object of its own, even when the same text occurs
                // elsewhere.
                ++m_objectCount;
                if (!countObjects(item, depth + 1))
                    return false;
            }
            return true;
        default: return true;
        }
    }

    // The low nibble holds counts up to 14; 15 there means that an integer object with the count
    // follows. Data of 14 bytes starts with 4E, data of 20 bytes with 4F 10 14.
    void putMarker(std::uint8_t type, std::uint64_t count)
    {
        if (count < 15) {
            m_out.push_back(static_cast<std::uint8_t>(type | count));
        } else {
            m_out.push_back(static_cast<std::uint8_t>(type | 0x0F));
            putInteger(static_cast<std::int64_t>(count));
        }
    }

    // 200 gives 10 C8 and 300 gives 11 01 2C. A negative value needs the full width because the
    // reader takes the shorter ones as unsigned: -1 gives 13 and eight bytes FF.
    void putInteger(std::int64_t value)
    {
        // Non-negative values take the smallest of 1, 2, 4 or 8 bytes; negative ones always 8.
        const int size = value < 0 ? 8 : bytesFor(static_cast<std::uint64_t>(value));
        // The low nibble is the exponent of the width, so 8 bytes give 3 and the marker 0x13.
        m_out.push_back(static_cast<std::uint8_t>(0x10 | std::countr_zero(unsigned(size))));
        putBigEndian(m_out, static_cast<std::uint64_t>(value), size);
    }

    // Plain ASCII goes out as one byte per character; a single character beyond it turns the whole
    // string into UTF-16. An empty string counts as ASCII and is the lone byte 50.
    void putString(const std::string& text)
    {
        const bool ascii =
            std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii) {
            putMarker(0x50, text.size());
            m_out.insert(m_out.end(), text.begin(), text.end());
            return;
        }
        // UTF-16 units, big-endian, straight from the UTF-8 text (checked by countObjects): one pass counts
        // them, one writes them.
        std::size_t units = 0;
        char32_t code = 0;
        for (std::size_t at = 0; at < text.size() && nextUtf8CodePoint(text, at, code);)
            units += code >= 0x10000 ? 2 : 1;
        // The count is in 16-bit units, neither bytes nor characters, so a character from U+10000
        // up counts as two.
        putMarker(0x60, units);
        for (std::size_t at = 0; at < text.size() && nextUtf8CodePoint(text, at, code);) {
            // Such a character is split into a surrogate pair: U+1F600 leaves 0xF600, which gives
            // D83D and DE00. The first half is written here and the second by the common line
            // below.
            if (code >= 0x10000) {
                code -= 0x10000;
                putBigEndian(m_out, 0xD800 + (code >> 10), 2);
                code = 0xDC00 + (code & 0x3FF);
            }
            putBigEndian(m_out, code, 2);
        }
    }

    // Writes `value` as the next object and the objects it refers to after it; answers its index.
    std::uint64_t writeObject(const Value& value)
    {
        const std::uint64_t index = m_offsets.size();
        // The offset is recorded before any byte of the object, and before its children take the
        // next numbers.
        m_offsets.push_back(m_out.size());
        switch (value.type()) {
        case Value::Type::Null: break; // refused by countObjects
        case Value::Type::Bool: m_out.push_back(*value.asBool() ? 0x09 : 0x08); break;
        case Value::Type::Integer: putInteger(*value.asInteger()); break;
        case Value::Type::Real:
            m_out.push_back(0x23);
            // The bit pattern of the double is stored, so the value comes back exactly.
            putBigEndian(m_out, std::bit_cast<std::uint64_t>(*value.asReal()), 8);
            break;
        case Value::Type::Date:
            m_out.push_back(0x33);
            // Stored as a double like a real, which keeps fractions of a second.
            putBigEndian(m_out, std::bit_cast<std::uint64_t>(value.asDate()->timeIntervalSinceReferenceDate), 8);
            break;
        case Value::Type::Data: {
            const Bytes& data = *value.asData();
            putMarker(0x40, data.size());
            m_out.insert(m_out.end(), data.begin(), data.end());
            break;
        }
        case Value::Type::String: putString(*value.asString()); break;
        case Value::Type::Array: {
            const Value::Array& items = *value.asArray();
            putMarker(0xA0, items.size());
            // The references must follow the marker directly, but the children's numbers are not
            // known yet, so room is left and filled in as each child is written. As the first
            // object, [1, 2] gives A2 01 02 10 01 10 02: the array at offset 8, its items at 11
            // and 13, the table at 15.
            const std::size_t refs = reserveRefs(items.size());
            for (std::size_t i = 0; i < items.size(); ++i)
                patchRef(refs, i, writeObject(items[i]));
            break;
        }
        case Value::Type::Dictionary: {
            const Value::Dictionary& entries = *value.asDictionary();
            putMarker(0xD0, entries.size());
            // All key references come first, then all value references in the same order. Keys and
            // values themselves are written alternately: {"a": 1} gives D1 01 02 51 61 10 01.
            const std::size_t refs = reserveRefs(2 * entries.size());
            std::size_t i = 0;
            for (const auto& [key, item] : entries) {
                patchRef(refs, i, writeString(key));
                patchRef(refs, entries.size() + i, writeObject(item));
                ++i;
            }
            break;
        }
        }
        return index;
    }

    // A key is a bare string and not a Value, so it takes its number and offset here, just as
    // writeObject() does for other objects.
    std::uint64_t writeString(const std::string& text)
    {
        const std::uint64_t index = m_offsets.size();
        m_offsets.push_back(m_out.size());
        putString(text);
        return index;
    }

    // Answers a position rather than a pointer, since writing the children can move the buffer.
    std::size_t reserveRefs(std::size_t count)
    {
        const std::size_t start = m_out.size();
        m_out.resize(start + count * m_refSize);
        return start;
    }

    // Fills slot `slot` of the room at `start`, highest byte first: with two-byte references,
    // index 0x0102 in slot 1 puts 01 02 at start + 2.
    void patchRef(std::size_t start, std::size_t slot, std::uint64_t index)
    {
        for (int k = 0; k < m_refSize; ++k)
            m_out[start + slot * m_refSize + k] = static_cast<std::uint8_t>(index >> ((m_refSize - 1 - k) * 8));
    }

    Error* m_error;
    Bytes m_out;
    // Where each object starts; the position in this list is the object's number.
    std::vector<std::uint64_t> m_offsets;
    std::uint64_t m_objectCount = 0;
    // Set once in write(), before the first reference is reserved.
    int m_refSize = 1;
};

// Reads objects on demand from the offset table. Every object is decoded once and shared by all
// references to it, so shared sub-trees cost nothing extra; an object that refers back to itself
// is refused.
class BinaryReader {
public:
    // The data is viewed, not copied, and must stay alive while the reader works.
    BinaryReader(std::span<const std::uint8_t> data, Error* error) : m_data(data), m_error(error) {}

    // Starts from the end: the trailer tells where the table is, and the table where each object
    // is. Its numbers come from the input, so they are checked here before any of them is used as
    // a position.
    std::optional<Value> read()
    {
        // This minimum makes the trailer reads below stay inside the data.
        if (m_data.size() < sizeof(kMagic) + kTrailerSize + 1 ||
            std::memcmp(m_data.data(), kMagic, sizeof(kMagic)) != 0)
            return fail("not a binary property list");
        const std::size_t trailer = m_data.size() - kTrailerSize;
        m_offsetSize = m_data[trailer + 6];
        m_refSize = m_data[trailer + 7];
        const std::uint64_t count = bigEndian(trailer + 8, 8);
        const std::uint64_t top = bigEndian(trailer + 16, 8);
        m_tableOffset = bigEndian(trailer + 24, 8);
        if (!validSize(m_offsetSize) || !validSize(m_refSize))
            return fail("bad sizes in the trailer");
        // The order matters: the widths are known to be non-zero before the division, and the
        // table is known to start before the trailer before the subtraction. Dividing instead of
        // multiplying keeps a huge count from overflowing, and the count is bounded by the input's
        // length before the two lists are sized by it.
        if (count == 0 || top >= count || m_tableOffset < sizeof(kMagic) || m_tableOffset > trailer ||
            count > (trailer - m_tableOffset) / m_offsetSize)
            return fail("bad object table");
        m_count = count;
        m_state.assign(count, State::Unread);
        m_values.resize(count);
        // The top object may have any number, unlike in files written here, where it is 0.
        return readObject(top, 1);
    }

private:
    // Reading marks the objects on the path from the top to the present one; meeting one of them
    // again means a cycle.
    enum class State : std::uint8_t { Unread, Reading, Done };

    // The result converts to an empty optional of any type. Callers pass an inner failure on
    // without calling this again, so the error describes the innermost cause.
    std::nullopt_t fail(std::string description)
    {
        setError(m_error, makeError(PropertyList::kErrorDomain, PropertyList::CannotRead, std::move(description)));
        return std::nullopt;
    }

    static bool validSize(int size) { return size == 1 || size == 2 || size == 4 || size == 8; }

    // The caller has checked that [position, position + size) lies inside the data.
    std::uint64_t bigEndian(std::size_t position, int size) const
    {
        std::uint64_t value = 0;
        for (int k = 0; k < size; ++k)
            value = (value << 8) | m_data[position + k];
        return value;
    }

    // True when `size` bytes from `position` lie before the offset table.
    bool fits(std::uint64_t position, std::uint64_t size) const
    {
        // Compares without adding, because the sum of two numbers from the input could wrap
        // around. With the table at 15, two bytes fit at 13 but not at 14.
        return position <= m_tableOffset && size <= m_tableOffset - position;
    }

    std::optional<Value> readObject(std::uint64_t index, int depth)
    {
        // References are input as well. Below m_count, the table entry read further down lies
        // inside the data, as read() has checked.
        if (index >= m_count)
            return fail("object reference out of range");
        if (m_state[index] == State::Done)
            return m_values[index];
        if (m_state[index] == State::Reading)
            return fail("object refers to itself");
        if (depth > PropertyList::kMaxDepth)
            return fail("property list nests too deeply");
        // Must be set before the object's children are read, or a cycle would go unnoticed until
        // the depth limit. After a failure the mark stays, which does no harm because the whole
        // read is given up.
        m_state[index] = State::Reading;
        const std::uint64_t offset = bigEndian(m_tableOffset + index * m_offsetSize, m_offsetSize);
        std::optional<Value> value = readObjectAt(offset, depth);
        if (!value)
            return std::nullopt;
        m_state[index] = State::Done;
        m_values[index] = *value;
        return value;
    }

    // Reads the count that follows a marker: its low nibble, or an integer object after it.
    bool readCount(std::uint64_t& position, std::uint8_t marker, std::uint64_t& count)
    {
        // On success `position` stands at the first byte of the contents. For 5F 10 14 the nibble
        // is 15, the integer object gives 20, and the position moves on by two.
        count = marker & 0x0F;
        if (count != 0x0F)
            return true;
        if (!fits(position, 1))
            return false;
        const std::uint8_t intMarker = m_data[position];
        const int size = 1 << (intMarker & 0x0F);
        // Widths above 8 bytes are refused, since the count has to fit 64 bits.
        if ((intMarker & 0xF0) != 0x10 || size > 8 || !fits(position + 1, size))
            return false;
        count = bigEndian(position + 1, size);
        position += 1 + size;
        return true;
    }

    std::optional<Value> readObjectAt(std::uint64_t offset, int depth)
    {
        // An object must start after the magic and before the offset table.
        if (offset < sizeof(kMagic) || !fits(offset, 1))
            return fail("object offset out of range");
        // The high nibble selects the kind of object; the low one holds a count, a width or a
        // detail of the kind.
        const std::uint8_t marker = m_data[offset];
        std::uint64_t position = offset + 1;
        switch (marker >> 4) {
        case 0x0:
            // Of the simple values only false (08) and true (09) are taken; the null marker 00 is
            // refused, in line with the writer.
            if (marker == 0x08 || marker == 0x09)
                return Value(marker == 0x09);
            return fail("unsupported object");
        case 0x1: return readInteger(position, marker & 0x0F);
        case 0x2: {
            const int size = 1 << (marker & 0x0F);
            if ((size != 4 && size != 8) || !fits(position, size))
                return fail("bad real");
            // Four-byte reals are widened to double, which loses nothing.
            if (size == 4)
                return Value(
                    static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bigEndian(position, 4)))));
            return Value(std::bit_cast<double>(bigEndian(position, 8)));
        }
        case 0x3:
            if (marker != 0x33 || !fits(position, 8))
                return fail("bad date");
            return Value(Date {std::bit_cast<double>(bigEndian(position, 8))});
        case 0x4: {
            std::uint64_t length = 0;
            if (!readCount(position, marker, length) || !fits(position, length))
                return fail("bad data");
            // The bytes are copied, so the value does not depend on the input buffer.
            return Value(Bytes(m_data.begin() + position, m_data.begin() + position + length));
        }
        case 0x5: {
            std::uint64_t length = 0;
            if (!readCount(position, marker, length) || !fits(position, length))
                return fail("bad string");
            // Single-byte strings are ASCII; bytes above it are taken as Latin-1.
            std::string text;
            text.reserve(length);
            // Each byte is taken as a code point, so E9 becomes U+00E9 and takes two bytes in the
            // text.
            for (std::uint64_t k = 0; k < length; ++k)
                appendUtf8(text, m_data[position + k]);
            return Value(std::move(text));
        }
        case 0x6: {
            std::uint64_t units = 0;
            // The count is held against the table offset first, so that doubling it cannot
            // overflow. Arrays and dictionaries do the same before multiplying by the reference
            // width.
            if (!readCount(position, marker, units) || units > m_tableOffset || !fits(position, units * 2))
                return fail("bad string");
            return readUtf16(position, units);
        }
        case 0x8: {
            // Here the nibble is the width less one, not an exponent: 80 is followed by one byte,
            // 81 by two.
            const int size = (marker & 0x0F) + 1;
            if (size > 8 || !fits(position, size))
                return fail("bad reference");
            // Object references of keyed archives read as their XML form.
            return Value(Value::Dictionary {{"CF$UID", Value(static_cast<std::int64_t>(bigEndian(position, size)))}});
        }
        case 0xA: {
            std::uint64_t count = 0;
            if (!readCount(position, marker, count) || count > m_tableOffset || !fits(position, count * m_refSize))
                return fail("bad array");
            Value::Array items;
            items.reserve(count);
            for (std::uint64_t k = 0; k < count; ++k) {
                // Children are read through readObject(), which applies the checks for range,
                // cycles and depth to each.
                auto item = readObject(bigEndian(position + k * m_refSize, m_refSize), depth + 1);
                if (!item)
                    return std::nullopt;
                items.push_back(std::move(*item));
            }
            return Value(std::move(items));
        }
        case 0xD: {
            std::uint64_t count = 0;
            if (!readCount(position, marker, count) || count > m_tableOffset || !fits(position, 2 * count * m_refSize))
                return fail("bad dictionary");
            Value::Dictionary entries;
            for (std::uint64_t k = 0; k < count; ++k) {
                auto key = readObject(bigEndian(position + k * m_refSize, m_refSize), depth + 1);
                if (!key)
                    return std::nullopt;
                // The format lets a key reference point at any object, but only strings can serve
                // as keys here.
                if (!key->isString())
                    return fail("dictionary key is not a string");
                // The value references start after all `count` key references, so entry k has its
                // value in slot count + k.
                auto item = readObject(bigEndian(position + (count + k) * m_refSize, m_refSize), depth + 1);
                if (!item)
                    return std::nullopt;
                entries.emplace(*key->asString(), std::move(*item));
            }
            return Value(std::move(entries));
        }
        default: return fail("unsupported object");
        }
    }

    // `exponent` is the marker's low nibble: 0 to 3 mean 1 to 8 bytes and 4 means 16. Larger ones
    // are refused.
    std::optional<Value> readInteger(std::uint64_t position, int exponent)
    {
        const int size = 1 << exponent;
        if (size > 16 || !fits(position, size))
            return fail("bad integer");
        if (size == 16) {
            // 128-bit integers: accepted when the value fits the signed 64-bit range.
            const std::uint64_t high = bigEndian(position, 8);
            const std::uint64_t low = bigEndian(position + 8, 8);
            // The upper half must merely repeat the sign: all zeros over a low half with its top
            // bit clear, or all ones over one with it set. So -1, with all bits set, is accepted
            // and 2 to the power of 63 is not.
            const bool fitsRange = (high == 0 && low <= std::uint64_t(INT64_MAX)) ||
                (high == ~std::uint64_t(0) && low > std::uint64_t(INT64_MAX));
            if (!fitsRange)
                return fail("integer outside the 64-bit range");
            return Value(static_cast<std::int64_t>(low));
        }
        // 1, 2 and 4-byte integers are unsigned, 8-byte ones signed.
        return Value(static_cast<std::int64_t>(bigEndian(position, size)));
    }

    std::optional<Value> readUtf16(std::uint64_t position, std::uint64_t units)
    {
        std::string text;
        // A lower bound, since each unit yields at least one byte of UTF-8.
        text.reserve(units);
        for (std::uint64_t k = 0; k < units; ++k) {
            char32_t code = static_cast<char32_t>(bigEndian(position + 2 * k, 2));
            // A high surrogate is joined with the low one after it, if the string has another
            // unit: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The extra step of k skips
            // the second half.
            if (code >= 0xD800 && code <= 0xDBFF && k + 1 < units) {
                const auto low = static_cast<char32_t>(bigEndian(position + 2 * (k + 1), 2));
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    ++k;
                }
            }
            // A joined pair is above this range by now, so what remains is a high half without its
            // partner or a low half on its own. UTF-8 cannot express either.
            if (code >= 0xD800 && code <= 0xDFFF)
                return fail("string holds an unpaired surrogate");
            appendUtf8(text, code);
        }
        return Value(std::move(text));
    }

    std::span<const std::uint8_t> m_data;
    Error* m_error;
    int m_offsetSize = 0;
    int m_refSize = 0;
    // Also the upper limit for the contents of objects, see fits().
    std::uint64_t m_tableOffset = 0;
    std::uint64_t m_count = 0;
    // Both lists are indexed by object number; an entry of m_values counts once its state is Done.
    std::vector<State> m_state;
    std::vector<Value> m_values;
};

} // namespace

// Looks at the first eight bytes alone. A truncated or damaged list still answers true and fails
// later in readBinaryPropertyList().
bool isBinaryPropertyList(std::span<const std::uint8_t> data)
{
    return data.size() >= sizeof(kMagic) && std::memcmp(data.data(), kMagic, sizeof(kMagic)) == 0;
}

// A fresh writer for each call, since it keeps its output and counts as members. On failure
// nothing is returned and `error` tells why.
std::optional<Bytes> writeBinaryPropertyList(const Value& value, Error* error)
{
    return BinaryWriter(error).write(value);
}

// `data` is needed for the length of the call only, as the strings and bytes in the result are
// copies.
std::optional<Value> readBinaryPropertyList(std::span<const std::uint8_t> data, Error* error)
{
    return BinaryReader(data, error).read();
}

} // namespace platform::detail
