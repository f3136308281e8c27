/*
 * Turns the nested property dictionary of an interface into records that are linked twice: as a
 * flat list in creation order and as a tree of parents, children and siblings. createElements
 * starts the walk, and collectElements makes each record before it descends into that record's
 * members, so a collection comes before its contents in the flat list. HIDElementList owns the
 * records, while the links between them are plain pointers that last only as long as the list
 * keeps the records. Lookups by type walk the flat list and need no recursion.
 */
#include "04_Quillan/CursorController/HIDElement.h"

#include "platform/foundation/LogThrottle.h"

#include <QtGlobal>

#include <algorithm>
#include <mutex>
#include <set>

using platform::Value;

namespace {

// Collections nest no deeper than the descriptor parser allows; deeper descriptions are cut there.
constexpr int kMaxCollectionDepth = 32;

// Both warnings of the walk share this throttle, so a run of one kind can also hold back the
// other.
platform::LogThrottle& elementLog()
{
    static platform::LogThrottle throttle;
    return throttle;
}

recElement* collectElements(
    const Value::Dictionary& properties, recElement*& tail, recElement* parent, HIDElementList& list, int depth)
{
    const auto found = properties.find("Elements");
    if (found == properties.end()) {
        if (elementLog().allow())
            qWarning("hid_GetCollectionElements: CFDictionaryGetValue error when creating CFTypeRef for "
                     "kIOHIDElementKey.");
        return nullptr;
    }
    const Value::Array* entries = found->second.asArray();
    // An entry that is empty or not an array quietly gives no members; only a missing key is
    // logged.
    if (!entries || entries->empty())
        return nullptr;

    recElement* first = nullptr;
    recElement* previous = nullptr;
    for (const Value& entry : *entries) {
        const Value::Dictionary* description = entry.asDictionary();
        if (!description)
            continue;
        const std::int64_t type = GetLongValueFromDic(*description, "Type");
        const std::int64_t usagePage = GetLongValueFromDic(*description, "UsagePage");
        const std::int64_t usage = GetLongValueFromDic(*description, "Usage");
        // Zero is also what GetLongValueFromDic gives for a missing or non-numeric type. The entry
        // is skipped together with everything nested in it.
        if (type == 0) {
            if (elementLog().allow())
                qWarning("CFNumberGetValue error when getting value for refElementType.");
            continue;
        }
        // Collections stay whatever their usage, because dropping one would lose its members. Page
        // 0xFF00 is kept even with usage 0; other pages need a page below 0xFF00 and a usage. So
        // page 0x01 with usage 0x30 is kept, while page 0x0D with usage 0 and page 0xFF01 are
        // dropped.
        const bool kept = type == kHIDElementTypeCollection || usagePage == 0xFF00 ||
            (usagePage != 0 && usage != 0 && usagePage < 0xFF00);
        if (!kept)
            continue;

        recElement* element = list.newRecord();
        element->type = static_cast<std::uint64_t>(type);
        element->usagePage = usagePage;
        element->usage = usage;
        element->cookie = static_cast<std::uint32_t>(GetLongValueFromDic(*description, "ElementCookie"));
        element->min = GetLongValueFromDic(*description, "Min");
        element->max = GetLongValueFromDic(*description, "Max");
        element->scaledMin = GetLongValueFromDic(*description, "ScaledMin");
        element->scaledMax = GetLongValueFromDic(*description, "ScaledMax");
        element->size = GetLongValueFromDic(*description, "Size");
        element->relative = GetBoolValueFromDic(*description, "IsRelative");
        element->wrapping = GetBoolValueFromDic(*description, "IsWrapping");
        element->nonLinear = GetBoolValueFromDic(*description, "IsNonLinear");
        element->hasPreferredState = GetBoolValueFromDic(*description, "HasPreferredState");
        element->hasNullState = GetBoolValueFromDic(*description, "HasNullState");
        element->unit = GetLongValueFromDic(*description, "Unit");
        element->unitExponent = GetLongValueFromDic(*description, "UnitExponent");
        element->reportID = GetLongValueFromDic(*description, "ReportID");
        element->calMin = element->min;
        element->calMax = element->max;
        element->parent = parent;

        // The tail is a reference shared by all levels of the recursion, so it ends up at the last
        // descendant of a collection. For a collection A with members B and C, followed by D on
        // A's level, next runs A, B, C, D while A's sibling is D.
        if (tail)
            tail->next = element;
        tail = element;
        if (previous)
            previous->sibling = element;
        else
            first = element;
        previous = element;

        // A collection at the depth limit is still recorded, but without children.
        if (element->type == kHIDElementTypeCollection && depth < kMaxCollectionDepth)
            element->child = collectElements(*description, tail, element, list, depth + 1);
    }
    return first;
}

} // namespace

// Each record has its own allocation, so its address stays the same when the vector grows or the
// list is moved; the links between records depend on that.
recElement* HIDElementList::newRecord()
{
    return m_records.emplace_back(std::make_unique<recElement>()).get();
}

void HIDElementList::freeAllElements(recElement* element)
{
    // The records lie in flat-list order, so the ones from `element` on are the tail of the vector.
    const auto at = std::find_if(m_records.begin(), m_records.end(), [&](const auto& r) { return r.get() == element; });
    // An element that is not in this list, null included, frees nothing.
    if (at == m_records.end())
        return;
    // Gathers the addresses before erasing, so that the remaining records can drop their links to
    // freed ones. Parent links need no such pass: the walk creates a parent before its members, so
    // the parent of a remaining record remains too.
    std::set<const recElement*> freed;
    for (auto record = at; record != m_records.end(); ++record)
        freed.insert(record->get());
    for (auto record = m_records.begin(); record != at; ++record) {
        for (recElement** link : {&(*record)->next, &(*record)->child, &(*record)->sibling}) {
            if (freed.contains(*link))
                *link = nullptr;
        }
    }
    m_records.erase(at, m_records.end());
}

recElement* hid_GetCollectionElements(
    const Value::Dictionary& properties, recElement*& tail, recElement* parent, HIDElementList& list)
{
    // Counts the enclosing collections, so the depth limit is measured from the top of the tree
    // even when the walk starts at an inner collection.
    int depth = 0;
    for (const recElement* up = parent; up; up = up->parent)
        ++depth;
    return collectElements(properties, tail, parent, list, depth);
}

HIDElementList createElements(const Value::Dictionary& properties)
{
    static std::mutex building;
    std::lock_guard lock(building);
    HIDElementList list;
    recElement* tail = nullptr;
    hid_GetCollectionElements(properties, tail, nullptr, list);
    return list;
}

// The mask bits are not the type numbers: the input bit covers types 1 to 4, and a mask of 0x12
// stops at the first input or collection. The search includes the given element, so a caller that
// wants the following match passes the next pointer of the last one.
recElement* hid_GetDeviceElement(recElement* element, std::uint32_t typeMask)
{
    for (; element; element = element->next) {
        const std::uint64_t type = element->type;
        const bool matches = ((typeMask & kHIDElementMaskInput) && type >= kHIDElementTypeInputMisc &&
                                 type <= kHIDElementTypeInputScanCodes) ||
            ((typeMask & kHIDElementMaskOutput) && type == kHIDElementTypeOutput) ||
            ((typeMask & kHIDElementMaskFeature) && type == kHIDElementTypeFeature) ||
            ((typeMask & kHIDElementMaskCollection) && type == kHIDElementTypeCollection);
        if (matches)
            return element;
    }
    return nullptr;
}

// A stored 0 and a missing key look the same to the caller.
std::int64_t GetLongValueFromDic(const Value::Dictionary& dict, std::string_view key)
{
    const auto found = dict.find(std::string(key));
    return found == dict.end() ? 0 : found->second.integerValue(0);
}

bool GetBoolValueFromDic(const Value::Dictionary& dict, std::string_view key)
{
    return GetLongValueFromDic(dict, key) != 0;
}
