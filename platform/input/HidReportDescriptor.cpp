/*
 * Parses a HID report descriptor into elements with bit positions, and later cuts input reports
 * into values with their help. Items are read one after another: global items change state that
 * lasts across fields, local items gather usages for the next main item, and main items open or
 * close collections or turn the gathered state into elements. Fields of one kind and report id lie
 * end to end, so a running bit count for each such pair gives their offsets. A last pass derives
 * the report sizes and the per-report index that the splitting of reports walks.
 */
#include "platform/input/HidReportDescriptor.h"

#include <algorithm>

namespace platform {

namespace {

using Limits = HidDescriptorLimits;

enum class FieldKind { Input, Output, Feature };

// Stays in force from field to field until an item changes it; push and pop save and restore it as
// a whole. The limits have 64 bits so that an unsigned 32-bit maximum fits as well as a negative
// minimum.
struct Globals {
    std::uint32_t usagePage = 0;
    std::int64_t logicalMin = 0, logicalMax = 0, physicalMin = 0, physicalMax = 0;
    std::int32_t unitExponent = 0;
    std::uint32_t unit = 0;
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint8_t reportId = 0;
};

// Carries the same data bytes read both ways, because only the item's meaning decides the sign: a
// single byte 0xFF is 255 in `udata` and -1 in `sdata`.
struct Item {
    std::uint8_t tagAndType = 0; // the prefix byte without its size bits
    std::uint32_t size = 0;
    std::uint32_t udata = 0;
    std::int32_t sdata = 0;
};

// Good for one run only, since the result is moved out and the state is not reset.
class Parser {
public:
    explicit Parser(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::optional<HidReportDescriptor> run(std::string* error)
    {
        if (!parse()) {
            if (error)
                *error = m_error;
            return std::nullopt;
        }
        finish();
        return std::move(m_result);
    }

private:
    // Returns false so that a caller can refuse and leave in one statement; run() hands the noted
    // reason on.
    bool fail(std::string reason)
    {
        m_error = std::move(reason);
        return false;
    }

    bool parse()
    {
        if (m_bytes.size() > Limits::maxDescriptorBytes)
            return fail("descriptor longer than " + std::to_string(Limits::maxDescriptorBytes) + " bytes");
        std::size_t position = 0;
        while (position < m_bytes.size()) {
            const std::uint8_t prefix = m_bytes[position++];
            if (prefix == 0xFE) { // long item: data size, tag, data; no long item is defined, so it is skipped
                // `position` never passes the end, so this subtraction cannot wrap. Comparing the
                // bytes left, here and below, comes before any read of them.
                if (m_bytes.size() - position < 2)
                    return fail("truncated long item");
                const std::size_t dataSize = m_bytes[position];
                // Steps over the size byte and the tag byte.
                position += 2;
                if (m_bytes.size() - position < dataSize)
                    return fail("truncated long item");
                position += dataSize;
                continue;
            }
            // Size code 3 stands for four data bytes, not three.
            static constexpr std::uint32_t kSizes[] = {0, 1, 2, 4};
            Item item;
            // Without the size bits an item matches the same case whatever its length: prefixes
            // 0x05 and 0x06 both become 0x04.
            item.tagAndType = prefix & 0xFC;
            item.size = kSizes[prefix & 0x03];
            if (m_bytes.size() - position < item.size)
                return fail("truncated item");
            // Data bytes are little-endian: 0x34 0x12 gives 0x1234.
            for (std::uint32_t i = 0; i < item.size; ++i)
                item.udata |= std::uint32_t(m_bytes[position + i]) << (8 * i);
            position += item.size;
            item.sdata = signExtend(item.udata, item.size * 8);
            bool ok = true;
            switch ((prefix >> 2) & 0x03) {
            case 0: ok = mainItem(item); break;
            case 1: ok = globalItem(item); break;
            case 2: ok = localItem(item); break;
            default: break; // reserved
            }
            if (!ok)
                return false;
        }
        if (!m_collections.empty())
            return fail("collection not closed");
        return true;
    }

    // Flipping the sign bit and subtracting it again carries it upwards: for 8 bits, 0xFF becomes
    // 0x7F and then -1, while 0x7F becomes 0xFF and then 127. Zero bits are handled apart because
    // the shift would be undefined.
    static std::int32_t signExtend(std::uint32_t value, std::uint32_t bits)
    {
        if (bits == 0)
            return 0;
        if (bits >= 32)
            return static_cast<std::int32_t>(value);
        const std::uint32_t sign = 1u << (bits - 1);
        return static_cast<std::int32_t>((value ^ sign) - sign);
    }

    bool globalItem(const Item& item)
    {
        switch (item.tagAndType) {
        case 0x04: m_globals.usagePage = item.udata & 0xFFFF; break; // usage pages are 16 bits
        case 0x14: m_globals.logicalMin = item.sdata; break;
        // The minimum in force when the maximum arrives decides how the maximum is read. After
        // minimum 0 a byte 0xFF is 255; after minimum -127 it is -1.
        case 0x24: m_globals.logicalMax = m_globals.logicalMin < 0 ? item.sdata : std::int64_t(item.udata); break;
        case 0x34: m_globals.physicalMin = item.sdata; break;
        case 0x44: m_globals.physicalMax = m_globals.physicalMin < 0 ? item.sdata : std::int64_t(item.udata); break;
        // Values up to 0x0F are a signed nibble, so 0x0E means -2. Larger ones are signed over the
        // item's own length, so a byte 0xFE means -2 too.
        case 0x54: m_globals.unitExponent = item.udata <= 0x0F ? signExtend(item.udata, 4) : item.sdata; break;
        case 0x64: m_globals.unit = item.udata; break;
        case 0x74:
            if (item.udata > Limits::maxReportSizeBits)
                return fail("report size " + std::to_string(item.udata) + " too large");
            m_globals.reportSize = item.udata;
            break;
        case 0x84:
            // The id indexes tables of 256 entries and is stored in one byte, so a larger one
            // would be cut. Zero is what `reportId` holds while no id was given.
            if (item.udata == 0 || item.udata > 0xFF)
                return fail("invalid report id " + std::to_string(item.udata));
            m_globals.reportId = static_cast<std::uint8_t>(item.udata);
            // A single id anywhere makes splitHidInputReport take the first byte of each report as
            // its id.
            m_result.usesReportIds = true;
            break;
        case 0x94:
            if (item.udata > Limits::maxReportCount)
                return fail("report count " + std::to_string(item.udata) + " too large");
            m_globals.reportCount = item.udata;
            break;
        case 0xA4:
            if (m_globalStack.size() >= std::size_t(Limits::maxGlobalStackDepth))
                return fail("global stack too deep");
            m_globalStack.push_back(m_globals);
            break;
        case 0xB4:
            if (m_globalStack.empty())
                return fail("pop without push");
            m_globals = m_globalStack.back();
            m_globalStack.pop_back();
            break;
        default: break;
        }
        return true;
    }

    // A usage of one or two bytes lies on the current usage page; one of four bytes names its own page.
    std::uint32_t fullUsage(const Item& item) const
    {
        // The page goes into the upper 16 bits: usage 0x30 on page 0x01 becomes 0x00010030.
        return item.size == 4 ? item.udata : (m_globals.usagePage << 16) | (item.udata & 0xFFFF);
    }

    bool localItem(const Item& item)
    {
        switch (item.tagAndType) {
        case 0x08: return addUsage(fullUsage(item));
        case 0x18: m_usageMinimum = fullUsage(item); break;
        case 0x28: {
            // A maximum without a waiting minimum is ignored, as is a reversed range below;
            // neither refuses the descriptor.
            if (!m_usageMinimum)
                return true;
            const std::uint32_t first = *m_usageMinimum;
            const std::uint32_t last = fullUsage(item);
            m_usageMinimum.reset();
            if (last < first)
                return true;
            // Checked before the loop, so that a huge range is refused without filling memory.
            // `m_usages` never exceeds the limit, so the room left cannot wrap: with 1000 usages
            // gathered, 24 more fit.
            if (std::uint64_t(last) - first + 1 > Limits::maxUsagesPerField - m_usages.size())
                return fail("usage range too large");
            // The counter has 64 bits because a 32-bit one would wrap after 0xFFFFFFFF and the
            // loop would not end.
            for (std::uint64_t usage = first; usage <= last; ++usage)
                m_usages.push_back(static_cast<std::uint32_t>(usage));
            break;
        }
        default: break; // designators, strings, delimiters
        }
        return true;
    }

    bool addUsage(std::uint32_t usage)
    {
        if (m_usages.size() >= Limits::maxUsagesPerField)
            return fail("too many usages");
        m_usages.push_back(usage);
        return true;
    }

    bool mainItem(const Item& item)
    {
        bool ok = true;
        switch (item.tagAndType) {
        case 0x80: ok = dataField(FieldKind::Input, item.udata); break;
        case 0x90: ok = dataField(FieldKind::Output, item.udata); break;
        case 0xB0: ok = dataField(FieldKind::Feature, item.udata); break;
        case 0xA0: ok = beginCollection(item.udata); break;
        case 0xC0:
            if (m_collections.empty())
                return fail("end of a collection that was not opened");
            m_collections.pop_back();
            break;
        default: break;
        }
        // Local items apply to one main item only. Without this the usages of a collection would
        // also name its first field.
        m_usages.clear();
        m_usageMinimum.reset();
        return ok;
    }

    // The pointer is good only until the next call, since growing the vector can move the
    // elements. Returns null, with the reason noted, once maxElements is reached.
    HidDescriptorElement* newElement(std::uint32_t type, std::uint32_t usage)
    {
        if (m_result.elements.size() >= Limits::maxElements) {
            fail("too many elements");
            return nullptr;
        }
        HidDescriptorElement& element = m_result.elements.emplace_back();
        element.type = type;
        // The size after appending, so the first element gets cookie 1 and the cookie is always
        // the index plus one.
        element.cookie = static_cast<std::uint32_t>(m_result.elements.size());
        element.parent = m_collections.empty() ? -1 : m_collections.back();
        element.usagePage = usage >> 16;
        element.usage = usage & 0xFFFF;
        return &element;
    }

    bool beginCollection(std::uint32_t collectionType)
    {
        if (m_collections.size() >= std::size_t(Limits::maxCollectionDepth))
            return fail("collections nested deeper than " + std::to_string(Limits::maxCollectionDepth));
        // The first usage names the collection; without one, page and usage are both 0.
        const std::uint32_t usage = m_usages.empty() ? 0 : m_usages.front();
        HidDescriptorElement* element = newElement(kHidElementTypeCollection, usage);
        if (!element)
            return false;
        element->collectionType = collectionType;
        // Has to run before the push below, while `m_collections` still shows the nesting outside
        // this collection.
        if (m_collections.empty() && !m_sawTopCollection) {
            m_sawTopCollection = true;
            m_result.primaryUsagePage = element->usagePage;
            m_result.primaryUsage = element->usage;
        }
        // Kept as an index, because a pointer would not survive the growth of the vector. Elements
        // made until the matching end take it as their parent.
        m_collections.push_back(static_cast<int>(m_result.elements.size() - 1));
        return true;
    }

    // The order of the tests matters. Usage 0x00010030 is an axis as an 8-bit variable but a
    // button with one bit, and a one-bit variable on page 0x07 is a button while an array there
    // gives scan codes.
    std::uint32_t inputType(std::uint32_t usage, bool variable) const
    {
        const std::uint32_t page = usage >> 16, id = usage & 0xFFFF;
        if (page == 0x09)
            return kHidElementTypeInputButton;
        if (page == 0x07 && !variable)
            return kHidElementTypeInputScanCodes;
        if (variable && m_globals.reportSize == 1)
            return kHidElementTypeInputButton;
        if (variable && page == 0x01 && id >= 0x30 && id <= 0x38)
            return kHidElementTypeInputAxis;
        return kHidElementTypeInputMisc;
    }

    void describeValue(HidDescriptorElement& element, std::uint32_t flags) const
    {
        element.reportId = m_globals.reportId;
        element.logicalMin = m_globals.logicalMin;
        element.logicalMax = m_globals.logicalMax;
        // Two zeros count as no physical range, and the logical one stands in: logical 0 to 1023
        // then gives physical 0 to 1023.
        const bool physicalGiven = m_globals.physicalMin != 0 || m_globals.physicalMax != 0;
        element.physicalMin = physicalGiven ? m_globals.physicalMin : m_globals.logicalMin;
        element.physicalMax = physicalGiven ? m_globals.physicalMax : m_globals.logicalMax;
        element.unit = m_globals.unit;
        element.unitExponent = m_globals.unitExponent;
        element.isRelative = flags & 0x04;
        element.isWrapping = flags & 0x08;
        element.isNonLinear = flags & 0x10;
        // Inverted, because the set bit means that there is no preferred state.
        element.hasPreferredState = !(flags & 0x20);
        element.hasNullState = flags & 0x40;
        element.bitSize = m_globals.reportSize;
    }

    // Reserves the field's bits in its report first and then makes its elements: one for a vendor
    // field, one per value for a variable field, one per usage for an array.
    bool dataField(FieldKind kind, std::uint32_t flags)
    {
        const std::uint32_t size = m_globals.reportSize;
        const std::uint32_t count = m_globals.reportCount;
        const std::uint64_t totalBits = std::uint64_t(size) * count;
        // A field without bits takes no room and yields no element. It also means that elements
        // with values have at least one bit, on which readValue relies.
        if (totalBits == 0)
            return true;
        // Input, output and feature reports are counted apart even when they share an id.
        std::uint32_t& used = m_reportBits[int(kind)][m_globals.reportId];
        // The limit is 4096 * 8 = 32768 bits. The sum is made in 64 bits before anything is
        // stored, so the count itself stays within the limit.
        if (used + totalBits > std::uint64_t(Limits::maxReportBytes) * 8)
            return fail("report longer than " + std::to_string(Limits::maxReportBytes) + " bytes");
        const std::uint32_t offset = used;
        // Advanced before the return for padding, because padding still moves what follows: three
        // one-bit buttons and five bits of padding put the next field at bit 8.
        used += static_cast<std::uint32_t>(totalBits);

        const bool constant = flags & 0x01;
        const bool variable = flags & 0x02;
        const std::uint32_t firstUsage = m_usages.empty() ? m_globals.usagePage << 16 : m_usages.front();
        const bool vendorField = (firstUsage >> 16) >= kHidVendorUsagePageFirst;
        // A constant field that does name usages still gets elements, and a vendor field that is
        // not constant gets one even without a usage.
        if (m_usages.empty() && (constant || !vendorField))
            return true; // padding, or values nothing names
        auto typeFor = [&](std::uint32_t usage) {
            switch (kind) {
            case FieldKind::Input: return inputType(usage, variable);
            case FieldKind::Output: return std::uint32_t(kHidElementTypeOutput);
            case FieldKind::Feature: return std::uint32_t(kHidElementTypeFeature);
            }
            return std::uint32_t(kHidElementTypeInputMisc);
        };

        if (vendorField) {
            HidDescriptorElement* element =
                newElement(kind == FieldKind::Input ? kHidElementTypeInputMisc : typeFor(firstUsage), firstUsage);
            if (!element)
                return false;
            // Sets `bitSize` to one value's size, so it has to come before the line that widens it
            // to the whole field: 63 values of 8 bits become a string of 504 bits.
            describeValue(*element, flags);
            element->isByteString = true;
            element->bitOffset = offset;
            element->bitSize = static_cast<std::uint32_t>(totalBits);
            return true;
        }
        // From here on the field names its usages.
        if (variable) {
            for (std::uint32_t i = 0; i < count; ++i) {
                // When there are fewer usages than values, the last one repeats: two usages for
                // three values give first, second, second. Surplus usages get no element. The list
                // is not empty here, so the subtraction cannot wrap.
                const std::uint32_t usage = m_usages[std::min<std::size_t>(i, m_usages.size() - 1)];
                HidDescriptorElement* element = newElement(typeFor(usage), usage);
                if (!element)
                    return false;
                describeValue(*element, flags);
                element->bitOffset = offset + i * size;
            }
            return true;
        }
        // All elements of an array share its offset and slots and differ in the number that
        // selects them, counted from the logical minimum: with minimum 1, the third usage is
        // selected by 3.
        for (std::size_t i = 0; i < m_usages.size(); ++i) {
            HidDescriptorElement* element = newElement(typeFor(m_usages[i]), m_usages[i]);
            if (!element)
                return false;
            describeValue(*element, flags);
            element->isArrayItem = true;
            element->bitOffset = offset;
            element->arrayCount = count;
            element->arrayIndex = m_globals.logicalMin + std::int64_t(i);
        }
        return true;
    }

    void finish()
    {
        // Rounds up to whole bytes: 17 bits take 3.
        for (int id = 0; id < 256; ++id)
            m_result.inputReportBytes[id] = (m_reportBits[int(FieldKind::Input)][id] + 7) / 8;
        for (std::uint32_t i = 0; i < m_result.elements.size(); ++i) {
            const HidDescriptorElement& element = m_result.elements[i];
            // Relies on the four input types being numbered without gaps, so collections, outputs
            // and features stay out of the index.
            if (element.type >= kHidElementTypeInputMisc && element.type <= kHidElementTypeInputScanCodes)
                m_result.inputElementsByReport[element.reportId].push_back(i);
        }
    }

    std::span<const std::uint8_t> m_bytes;
    HidReportDescriptor m_result;
    std::string m_error;
    Globals m_globals;
    std::vector<Globals> m_globalStack;
    // Usages gathered for the next main item, each with its page in the upper 16 bits.
    std::vector<std::uint32_t> m_usages;
    // Set only between a usage minimum and the maximum or main item that follows it.
    std::optional<std::uint32_t> m_usageMinimum;
    // Element indexes of the open collections, innermost last.
    std::vector<int> m_collections;
    bool m_sawTopCollection = false;
    // Bits used so far by kind, in the order of FieldKind, and by report id.
    std::uint32_t m_reportBits[3][256] = {};
};

// Reads `bits` (at most 64) bits from `offset`, least significant bit first; the caller checked the bounds.
std::uint64_t readBits(std::span<const std::uint8_t> data, std::uint32_t offset, std::uint32_t bits)
{
    std::uint64_t value = 0;
    std::uint32_t done = 0;
    // Each pass takes what is left of one byte. Five bits from offset 6 of 0xB4 0x01 are two bits
    // of the first byte (2) and three of the second (1), giving 2 | 1 << 2 = 6.
    while (done < bits) {
        const std::uint32_t bit = offset + done;
        const std::uint32_t inByte = bit % 8;
        const std::uint32_t take = std::min(8 - inByte, bits - done);
        const std::uint64_t chunk = (data[bit / 8] >> inByte) & ((1u << take) - 1);
        value |= chunk << done;
        done += take;
    }
    return value;
}

// A value can be up to 256 bits wide, but only its lowest 64 are returned. The caller has to check
// the bounds first.
std::int64_t readValue(std::span<const std::uint8_t> data, const HidDescriptorElement& element, std::uint32_t offset)
{
    const std::uint32_t bits = std::min<std::uint32_t>(element.bitSize, 64);
    const std::uint64_t raw = readBits(data, offset, bits);
    // A full 64-bit value needs no extension, since the cast already reads its top bit as the
    // sign.
    if (element.logicalMin < 0 && bits < 64) {
        const std::uint64_t sign = std::uint64_t(1) << (bits - 1);
        return static_cast<std::int64_t>((raw ^ sign) - sign);
    }
    return static_cast<std::int64_t>(raw);
}

// Takes 64-bit numbers so that the sum cannot wrap. Two bytes hold 8 bits from offset 8, but not
// 9.
bool holds(std::span<const std::uint8_t> data, std::uint64_t offset, std::uint64_t bits)
{
    return offset + bits <= std::uint64_t(data.size()) * 8;
}

} // namespace

std::optional<HidReportDescriptor> parseHidReportDescriptor(std::span<const std::uint8_t> bytes, std::string* error)
{
    return Parser(bytes).run(error);
}

void splitHidInputReport(
    const HidReportDescriptor& descriptor, std::span<const std::uint8_t> report, std::vector<HidValue>& out)
{
    if (report.empty())
        return;
    std::uint8_t reportId = 0;
    std::span<const std::uint8_t> data = report;
    if (descriptor.usesReportIds) {
        reportId = report[0];
        // Bit offsets count from after the id byte, so it is cut off here. Without ids every
        // element is filed under 0, the value `reportId` keeps.
        data = report.subspan(1);
    }
    for (const std::uint32_t index : descriptor.inputElementsByReport[reportId]) {
        const HidDescriptorElement& element = descriptor.elements[index];
        HidValue value;
        value.cookie = element.cookie;
        if (element.isArrayItem) {
            // The whole array has to be there: with slots missing, a 0 would claim that the item
            // is not listed.
            if (!holds(data, element.bitOffset, std::uint64_t(element.bitSize) * element.arrayCount))
                continue;
            // Stops at the first slot that selects the item. Slots 3, 5, 0 give 1 to the items
            // with index 3 and 5, so several items of one field can be set at once.
            for (std::uint32_t slot = 0; slot < element.arrayCount && !value.value; ++slot)
                value.value =
                    readValue(data, element, element.bitOffset + slot * element.bitSize) == element.arrayIndex;
        } else if (element.isByteString) {
            if (!holds(data, element.bitOffset, element.bitSize))
                continue;
            value.data.resize((element.bitSize + 7) / 8);
            // A string may start inside a byte, so each byte is put together by readBits. For 12
            // bits the second byte gets min(8, 12 - 8) = 4 bits and zeros above them.
            for (std::uint32_t byte = 0; byte < value.data.size(); ++byte) {
                const std::uint32_t bits = std::min<std::uint32_t>(8, element.bitSize - byte * 8);
                value.data[byte] = static_cast<std::uint8_t>(readBits(data, element.bitOffset + byte * 8, bits));
            }
        } else {
            if (!holds(data, element.bitOffset, element.bitSize))
                continue;
            value.value = readValue(data, element, element.bitOffset);
        }
        out.push_back(std::move(value));
    }
}

} // namespace platform
