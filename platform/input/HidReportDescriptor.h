#pragma once

#include "platform/foundation/Bytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Element types as the "Type" entry of an element description gives them.
enum HidElementType : std::uint32_t {
    kHidElementTypeInputMisc = 1,
    kHidElementTypeInputButton = 2,
    kHidElementTypeInputAxis = 3,
    kHidElementTypeInputScanCodes = 4,
    kHidElementTypeOutput = 129,
    kHidElementTypeFeature = 257,
    kHidElementTypeCollection = 513,
};

// Usage pages at or above this one belong to the device's maker; a field on such a page is one element whose
// value is the field's bytes.
inline constexpr std::uint32_t kHidVendorUsagePageFirst = 0xFF00;

// Bounds of what the parser accepts; a descriptor beyond any of them is refused as a whole.
struct HidDescriptorLimits {
    static constexpr std::size_t maxDescriptorBytes = 4096; // the kernel's own limit for report descriptors
    static constexpr int maxCollectionDepth = 32;
    static constexpr int maxGlobalStackDepth = 8;
    static constexpr std::size_t maxUsagesPerField = 1024;
    static constexpr std::size_t maxElements = 4096;
    static constexpr std::uint32_t maxReportSizeBits = 256; // one value
    static constexpr std::uint32_t maxReportCount = 4096;
    static constexpr std::uint32_t maxReportBytes = 4096; // one report, without its id byte
};

// One element of a parsed descriptor: a collection, or one value of an input, output or feature field.
struct HidDescriptorElement {
    std::uint32_t type = 0; // HidElementType
    std::uint32_t cookie = 0; // the element's number in descriptor order, from 1 (0 means "no cookie")
    int parent = -1; // index of the enclosing collection, -1 at the top
    std::uint32_t usagePage = 0;
    std::uint32_t usage = 0;
    std::uint32_t collectionType = 0; // collections only
    std::int64_t logicalMin = 0, logicalMax = 0, physicalMin = 0, physicalMax = 0;
    std::uint32_t unit = 0;
    std::int32_t unitExponent = 0;
    std::uint8_t reportId = 0;
    bool isRelative = false, isWrapping = false, isNonLinear = false, hasPreferredState = true, hasNullState = false;
    bool isByteString = false; // a maker's field: the value is the field's bytes
    bool isArrayItem = false; // one usage of an array field: 1 while the field lists it, else 0
    // Position in the report data (after the id byte): a plain value or byte string covers `bitSize` bits from
    // `bitOffset`; an array item's field has `arrayCount` slots of `bitSize` bits and selects this item with
    // `arrayIndex`.
    std::uint32_t bitOffset = 0;
    std::uint32_t bitSize = 0;
    std::uint32_t arrayCount = 0;
    std::int64_t arrayIndex = 0;
};

// A parsed report descriptor: the elements in descriptor order (depth first) and the size of every report.
struct HidReportDescriptor {
    std::vector<HidDescriptorElement> elements;
    bool usesReportIds = false;
    // Size in bytes of each input report by id (without the id byte); 0 for ids no input field uses.
    std::array<std::uint32_t, 256> inputReportBytes {};
    // Indexes into `elements` of the input values of each report id, in descriptor order.
    std::array<std::vector<std::uint32_t>, 256> inputElementsByReport;
    // Usage of the first top-level collection (the device's primary usage); 0 when there is none.
    std::uint32_t primaryUsagePage = 0;
    std::uint32_t primaryUsage = 0;
};

// Parses a report descriptor. Every item's length is checked against the bytes left; a descriptor that breaks
// an item, the collection nesting or any bound of HidDescriptorLimits is refused (none, with the reason in
// `error` when given).
std::optional<HidReportDescriptor> parseHidReportDescriptor(
    std::span<const std::uint8_t> bytes, std::string* error = nullptr);

// One value of an element as a report carries it.
struct HidValue {
    std::uint32_t cookie = 0;
    std::int64_t value = 0; // plain values and array items (sign-extended when the logical minimum is negative)
    Bytes data; // byte strings only
};

// Splits one input report as read from the device (with its id byte first when the descriptor uses report
// ids) into the values of the input elements it holds, appended to `out` in descriptor order. An element that
// reaches past the end of a short report is left out; an unknown report id yields nothing.
void splitHidInputReport(
    const HidReportDescriptor& descriptor, std::span<const std::uint8_t> report, std::vector<HidValue>& out);

} // namespace platform
