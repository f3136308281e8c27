// Fuzzes the HID report-descriptor parser and the report splitter with what a device could send: a descriptor,
// then reports for it. Input: descriptor length (2 bytes, little-endian), descriptor, then reports, each as a
// length byte and that many bytes.
#include "platform/input/HidElementProperties.h"
#include "platform/input/HidReportDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t length = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
    const std::span<const std::uint8_t> descriptorBytes(data + 2, length);
    const auto descriptor = platform::parseHidReportDescriptor(descriptorBytes);
    if (!descriptor)
        return 0;
    check(descriptor->elements.size() <= platform::HidDescriptorLimits::maxElements);
    const platform::Value::Array described = platform::hidElementDescriptions(*descriptor);
    check(described.size() <= descriptor->elements.size());

    std::vector<platform::HidValue> values;
    std::size_t position = 2 + length;
    while (position < size) {
        const std::size_t reportLength = std::min<std::size_t>(data[position], size - position - 1);
        const std::span<const std::uint8_t> report(data + position + 1, reportLength);
        position += 1 + reportLength;
        values.clear();
        platform::splitHidInputReport(*descriptor, report, values);
        for (const platform::HidValue& value : values) {
            // Every value names an input element of this report, and a byte string is exactly its field.
            check(value.cookie >= 1 && value.cookie <= descriptor->elements.size());
            const platform::HidDescriptorElement& element = descriptor->elements[value.cookie - 1];
            check(element.type >= platform::kHidElementTypeInputMisc &&
                element.type <= platform::kHidElementTypeInputScanCodes);
            check(!descriptor->usesReportIds || element.reportId == report[0]);
            check(value.data.size() == (element.isByteString ? (element.bitSize + 7) / 8 : 0));
        }
    }
    return 0;
}
