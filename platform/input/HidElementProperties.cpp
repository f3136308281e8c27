/*
 * Turns the flat element list of a parsed report descriptor into nested Value dictionaries. The
 * parent links are first inverted into lists of children, which are then walked depth first from
 * the top level, so that a collection's dictionary holds those of its members.
 */
#include "platform/input/HidElementProperties.h"

namespace platform {

namespace {

// Recurses once per nesting level, which the parser bounds with maxCollectionDepth. `children`
// must come from the same descriptor, because it is indexed by element number plus one.
Value describe(
    const HidReportDescriptor& descriptor, const std::vector<std::vector<std::uint32_t>>& children, std::uint32_t index)
{
    const HidDescriptorElement& element = descriptor.elements[index];
    Value::Dictionary entry {
        {"Type", element.type},
        {"UsagePage", element.usagePage},
        {"Usage", element.usage},
        {"ElementCookie", element.cookie},
    };
    if (element.type == kHidElementTypeCollection) {
        entry["CollectionType"] = element.collectionType;
        Value::Array members;
        for (const std::uint32_t child : children[index + 1])
            members.push_back(describe(descriptor, children, child));
        entry["Elements"] = Value(std::move(members));
        return Value(std::move(entry));
    }
    entry["Min"] = element.logicalMin;
    entry["Max"] = element.logicalMax;
    entry["ScaledMin"] = element.physicalMin;
    entry["ScaledMax"] = element.physicalMax;
    entry["Size"] = element.bitSize;
    entry["IsRelative"] = element.isRelative;
    entry["IsWrapping"] = element.isWrapping;
    entry["IsNonLinear"] = element.isNonLinear;
    entry["HasPreferredState"] = element.hasPreferredState;
    entry["HasNullState"] = element.hasNullState;
    entry["Unit"] = element.unit;
    entry["UnitExponent"] = element.unitExponent;
    entry["ReportID"] = element.reportId;
    return Value(std::move(entry));
}

} // namespace

Value::Array hidElementDescriptions(const HidReportDescriptor& descriptor)
{
    // children[p + 1] lists the members of element p in order; children[0] the top level.
    std::vector<std::vector<std::uint32_t>> children(descriptor.elements.size() + 1);
    // A parent of -1 lands in slot 0. Parents -1, 0, 0 give children[0] = {0} and children[1] =
    // {1, 2}; ascending indexes keep each list in descriptor order.
    for (std::uint32_t i = 0; i < descriptor.elements.size(); ++i)
        children[descriptor.elements[i].parent + 1].push_back(i);
    Value::Array top;
    for (const std::uint32_t index : children[0])
        top.push_back(describe(descriptor, children, index));
    return top;
}

} // namespace platform
