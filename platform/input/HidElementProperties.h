#pragma once

#include "platform/foundation/Value.h"
#include "platform/input/HidReportDescriptor.h"

namespace platform {

// The element descriptions of a parsed descriptor as a device's "Elements" property: one dictionary per element
// in descriptor order with "Type", "UsagePage", "Usage", "ElementCookie", "Min", "Max", "ScaledMin", "ScaledMax",
// "Size", "IsRelative", "IsWrapping", "IsNonLinear", "HasPreferredState", "HasNullState", "Unit", "UnitExponent"
// and "ReportID"; a collection adds "CollectionType" and its members under "Elements".
Value::Array hidElementDescriptions(const HidReportDescriptor& descriptor);

} // namespace platform
