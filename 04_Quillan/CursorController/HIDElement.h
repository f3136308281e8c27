#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// Element types (recElement::type) and the type masks of hid_GetDeviceElement.
enum : std::uint64_t {
    kHIDElementTypeInputMisc = 1,
    kHIDElementTypeInputButton = 2,
    kHIDElementTypeInputAxis = 3,
    kHIDElementTypeInputScanCodes = 4,
    kHIDElementTypeOutput = 129,
    kHIDElementTypeFeature = 257,
    kHIDElementTypeCollection = 513,
};
enum : std::uint32_t {
    kHIDElementMaskInput = 0x02,
    kHIDElementMaskOutput = 0x04,
    kHIDElementMaskFeature = 0x08,
    kHIDElementMaskCollection = 0x10,
    kHIDElementMaskAll = 30,
};

// One element description of an interface.
struct recElement {
    std::uint64_t type = 0;
    std::int64_t usagePage = 0;
    std::int64_t usage = 0;
    std::uint32_t cookie = 0; // the element's identifier within its device, the key of queued values
    std::int64_t min = 0, max = 0, scaledMin = 0, scaledMax = 0, size = 0;
    std::uint8_t relative = 0, wrapping = 0, nonLinear = 0, hasPreferredState = 0, hasNullState = 0;
    std::int64_t unit = 0, unitExponent = 0;
    std::int64_t calMin = 0, calMax = 0; // start equal to min and max
    std::int64_t userMin = 0, userMax = 255;
    recElement* next = nullptr; // the flat list of all elements, in creation order
    recElement* parent = nullptr; // the enclosing collection
    recElement* child = nullptr; // first member (collections only)
    recElement* sibling = nullptr; // next element of the same parent
    std::int64_t contactIndex = 0;
    std::int64_t reportID = 0;
};

// The records of one interface: owns them, in the order of the flat list.
class HIDElementList {
public:
    HIDElementList() = default;
    HIDElementList(HIDElementList&&) = default;
    HIDElementList& operator=(HIDElementList&&) = default;

    // Head of the flat list; none when empty.
    recElement* head() const { return m_records.empty() ? nullptr : m_records.front().get(); }
    std::size_t size() const { return m_records.size(); }
    // A new zeroed record, owned by the list; the caller links it.
    recElement* newRecord();
    // Frees the records from `element` to the end of the flat list.
    void freeAllElements(recElement* element);

private:
    std::vector<std::unique_ptr<recElement>> m_records;
};

// Builds the records of the "Elements" array of `properties`, appending each to the flat list after `tail`
// (which moves on) and linking them to `parent`; answers the first record of this level or none.
recElement* hid_GetCollectionElements(
    const platform::Value::Dictionary& properties, recElement*& tail, recElement* parent, HIDElementList& list);
// The whole tree of an interface from its property dictionary; only one tree is built at a time.
HIDElementList createElements(const platform::Value::Dictionary& properties);
// The first record from `element` on along the flat list whose type matches the mask; none at the end.
recElement* hid_GetDeviceElement(recElement* element, std::uint32_t typeMask);

// A number of the dictionary as an integer; 0 when missing or not a number.
std::int64_t GetLongValueFromDic(const platform::Value::Dictionary& dict, std::string_view key);
// Whether the entry is present and not zero.
bool GetBoolValueFromDic(const platform::Value::Dictionary& dict, std::string_view key);
