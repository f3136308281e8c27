/*
 * Wraps a capture device of the platform together with the USB identity looked up for it, and
 * sorts it into a kind by vendor id and serial number. initWithDevice is the way in: it copies
 * name and id from the device, asks the provider for the USB properties by a route that depends on
 * the medium, and derives the ids, the product name and the kind from them. A lookup that finds
 * nothing still yields a usable wrapper, with zero ids and kind 0.
 */
#include "04_Quillan/Camera/ZAMCameraDevice.h"

#include "platform/media/UsbIdentity.h"

#include <cstdio>

namespace {

// Pads to at least four digits, so that an id such as 0x12a would read "012a" and can be compared
// with four characters cut out of a unique id.
std::string vendorText()
{
    char text[8];
    std::snprintf(text, sizeof text, "%04x", unsigned(platform::MakerUsbIdentity::VendorID));
    return text;
}

// A missing key reads as 0, so callers cannot tell it from a stored zero.
std::int64_t integerValue(const platform::Value::Dictionary& properties, const char* key)
{
    auto found = properties.find(key);
    return found == properties.end() ? 0 : found->second.integerValue();
}

bool beginsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

const std::string vendorID_KYRNO = vendorText();
const std::string serialNumberPrefix_QRT2 = "QRT2";
const std::string serialNumberPrefix_QRT4 = "QRT4";
const std::string serialNumberPrefix_QRT = "QRT";

std::shared_ptr<ZAMCameraDevice> ZAMCameraDevice::initWithDevice(
    std::shared_ptr<platform::CaptureDevice> device, platform::MediaDeviceProvider& provider)
{
    if (!device)
        return nullptr;
    std::shared_ptr<ZAMCameraDevice> wrapper(new ZAMCameraDevice());
    wrapper->m_productName = device->localizedName();
    wrapper->m_uniqueID = device->uniqueID();
    wrapper->m_captureDevice = device;
    // From here on each early return hands back a wrapper with name and unique id but zero ids and
    // kind 0.
    if (device->transportType() != platform::TransportType::USB)
        return wrapper;

    std::optional<platform::Value::Dictionary> properties;
    // Audio is tested first, so a device that reports both media is looked up by its audio id.
    if (device->hasMediaType(platform::MediaType::Audio))
        properties = wrapper->usbDevicePropertyWithAudioUniqueID(wrapper->m_uniqueID, provider);
    else if (device->hasMediaType(platform::MediaType::Video))
        properties = wrapper->usbDevicePropertyWithVideoUniqueID(wrapper->m_uniqueID, provider);
    if (!properties)
        return wrapper;

    wrapper->m_vendorID = static_cast<std::int32_t>(integerValue(*properties, platform::UsbPropertyKey::VendorID));
    wrapper->m_productID = static_cast<std::int32_t>(integerValue(*properties, platform::UsbPropertyKey::ProductID));
    wrapper->m_locationID = static_cast<std::uint32_t>(integerValue(*properties, platform::UsbPropertyKey::LocationID));
    // Without a product name the device's own name (the V4L2 card name) stays, as name and count key.
    auto productName = properties->find(platform::UsbPropertyKey::ProductName);
    if (productName != properties->end() && productName->second.asString())
        wrapper->m_productName = *productName->second.asString();
    wrapper->m_deviceKind = deviceKindWithProperties(*properties);
    return wrapper;
}

std::int32_t ZAMCameraDevice::deviceKindWithProperties(const platform::Value::Dictionary& properties)
{
    if (integerValue(properties, platform::UsbPropertyKey::VendorID) != platform::MakerUsbIdentity::VendorID)
        return 0;
    auto serial = properties.find(platform::UsbPropertyKey::SerialNumber);
    if (serial == properties.end() || !serial->second.asString())
        return 1;
    const std::string& number = *serial->second.asString();
    // The longer prefixes come before "QRT", which they also begin with; tested first, "QRT" would
    // turn a "QRT2" serial into kind 3.
    if (beginsWith(number, serialNumberPrefix_QRT2))
        return 2;
    if (beginsWith(number, serialNumberPrefix_QRT4))
        return 4;
    if (beginsWith(number, serialNumberPrefix_QRT))
        return 3;
    return 1;
}

std::optional<platform::Value::Dictionary> ZAMCameraDevice::usbDevicePropertyWithVideoUniqueID(
    const std::string& uniqueID, platform::MediaDeviceProvider& provider)
{
    // "0x" and the eight trailing characters take up ten, so a shorter or equal id has no location
    // digits.
    if (uniqueID.size() <= 10 || uniqueID.compare(0, 2, "0x") != 0)
        return std::nullopt;
    // The location id: the hexadecimal digits from the third character up to the last eight.
    std::uint32_t location = 0;
    // An id of 18 characters gives the indices 2 to 9: "0x14200000abcd0001" yields the location
    // 0x14200000.
    for (std::size_t i = 2; i < uniqueID.size() - 8; ++i) {
        char c = uniqueID[i];
        int digit = c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'f'       ? c - 'a' + 10
            : c >= 'A' && c <= 'F'       ? c - 'A' + 10
                                         : -1;
        // A character that is no hexadecimal digit ends the number; the digits read before it
        // still count.
        if (digit < 0)
            break;
        location = (location << 4) | std::uint32_t(digit);
    }
    if (location == 0)
        return std::nullopt;
    return provider.usbDevicePropertiesWithLocationID(location);
}

std::optional<platform::Value::Dictionary> ZAMCameraDevice::usbDevicePropertyWithAudioUniqueID(
    const std::string& uniqueID, platform::MediaDeviceProvider& provider)
{
    return provider.usbDevicePropertiesOfAudioDevice(uniqueID);
}

std::string ZAMCameraDevice::description() const
{
    char text[512];
    // The text is cut at 511 characters when long names do not fit.
    std::snprintf(text, sizeof text,
        "ZAMCameraDevice name=%s captureDevice=%p uniqueID=%s vendorID=0x%04x productID=0x%04x locationID=0x%04x "
        "productName=%s deviceKind=%d",
        m_name.c_str(), static_cast<const void*>(m_captureDevice.get()), m_uniqueID.c_str(), unsigned(m_vendorID),
        unsigned(m_productID), unsigned(m_locationID), m_productName.c_str(), int(m_deviceKind));
    return text;
}
