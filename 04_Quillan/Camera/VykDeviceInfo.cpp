/*
 * Decodes the raw answers of each camera model into a button status and, where one is due, an
 * event that can be posted. A poll hands its answers to setCurrentStatus, after which the caller
 * reads status and event from the same record. The manager holds one prototype per model, and
 * lookups return a pointer to a prototype it owns, from which fresh records are made.
 */
#include "04_Quillan/Camera/VykDeviceInfo.h"

#include "platform/media/UsbIdentity.h"

#include <algorithm>

const char* const VykButtonStatusDidChangeNotification = "VykButtonStatusDidChangeNotification";

namespace {
namespace Maker = platform::MakerUsbIdentity;
} // namespace

void VykNotification::postNotification(platform::NotificationCenter& center) const
{
    // The camera window reads these exact keys, including the spelling "venderID". The location is
    // unsigned, and 64 bits keep its upper half positive.
    center.postNotificationName(VykButtonStatusDidChangeNotification, nullptr,
        {{"buttonStatus", platform::Value(std::int64_t(_buttonStatus))},
            {"locationID", platform::Value(std::int64_t(_locationID))},
            {"venderID", platform::Value(std::int64_t(_venderID))},
            {"productID", platform::Value(std::int64_t(_productID))}});
}

void VykDeviceInfo::setCurrentStatus(const std::vector<platform::Bytes>&)
{
}

void VykDeviceInfo::resetCurrentStatus()
{
    _btnStatus = kVykButtonNone;
    _notification.reset();
}

void VykDeviceInfo::setStatus(std::int32_t status, bool post)
{
    _btnStatus = status;
    if (post)
        _notification = std::make_shared<VykNotification>(status, _locationId, _venderId, _productId);
}

VykDeviceInfoQRT1::VykDeviceInfoQRT1()
{
    _venderId = Maker::VendorID;
    // The same product id as QRT2, so only the serial number tells the two apart.
    _productId = Maker::ProductIDQRT2;
    _serialNumber = "QRT1";
    _addressArray = {0x84};
}

void VykDeviceInfoQRT1::setCurrentStatus(const std::vector<platform::Bytes>& status)
{
    if (status.size() != 1)
        return;
    resetCurrentStatus();
    const std::uint8_t b = status[0].empty() ? 0 : status[0][0];
    // A cleared bit means pressed: 0xBF gives zoom in, 0xFD zoom out. With both cleared, zoom in
    // wins.
    if ((b & 0x40) == 0)
        setStatus(kVykButtonZoomIn, true);
    else if ((b & 0x02) == 0)
        setStatus(kVykButtonZoomOut, true);
}

VykDeviceInfoQRT2::VykDeviceInfoQRT2()
{
    _venderId = Maker::VendorID;
    _productId = Maker::ProductIDQRT2;
    _serialNumber = "QRT2";
    _addressArray = {3};
}

void VykDeviceInfoQRT2::setCurrentStatus(const std::vector<platform::Bytes>& status)
{
    if (status.size() != 1)
        return;
    resetCurrentStatus();
    const platform::Bytes& bytes = status[0];
    // Low byte first, a missing byte counting as 0. Here a set bit means pressed: the bytes 04 00
    // give 0x0004, zoom out.
    const unsigned v = (bytes.size() > 0 ? bytes[0] : 0u) | (bytes.size() > 1 ? unsigned(bytes[1]) << 8 : 0u);
    if (v & 0x0002)
        setStatus(kVykButtonZoomIn, true);
    else if (v & 0x0004)
        setStatus(kVykButtonZoomOut, true);
}

VykDeviceInfoQRT3::VykDeviceInfoQRT3()
{
    _venderId = Maker::VendorID;
    _productId = Maker::ProductIDQRT3;
    _serialNumber = "QRT3";
    _addressArray = {0x84};
}

void VykDeviceInfoQRT3::setCurrentStatus(const std::vector<platform::Bytes>& status)
{
    if (status.size() != 1)
        return;
    resetCurrentStatus();
    const std::uint8_t b = status[0].empty() ? 0 : status[0][0];
    const bool pressed = (b & 0x01) == 0;
    // Each change of the record button's state is one status-3 event.
    const bool changed = pressed != _isRecording;
    _isRecording = pressed;
    // The status follows the button, but the event marks only a change. For the answers 01, 00,
    // 00, 01 the statuses are 0, 3, 3, 0, and the second and fourth carry a record event.
    setStatus(pressed ? kVykButtonRecord : kVykButtonNone, false);
    if (changed)
        _notification = std::make_shared<VykNotification>(kVykButtonRecord, _locationId, _venderId, _productId);
}

VykDeviceInfoManager::VykDeviceInfoManager()
{
    _supportedDeviceArray.push_back(std::make_unique<VykDeviceInfoQRT1>());
    _supportedDeviceArray.push_back(std::make_unique<VykDeviceInfoQRT2>());
    _supportedDeviceArray.push_back(std::make_unique<VykDeviceInfoQRT3>());
    // The sort must be stable: QRT1 stays ahead of QRT2, so a lookup by their shared product id
    // without a serial number finds QRT1.
    std::stable_sort(_supportedDeviceArray.begin(), _supportedDeviceArray.end(),
        [](const auto& a, const auto& b) { return VykDeviceInfo::compare(*a, *b); });
}

VykDeviceInfoManager& VykDeviceInfoManager::sharedInstance()
{
    static VykDeviceInfoManager instance;
    return instance;
}

const VykDeviceInfo* VykDeviceInfoManager::deviceInfoWithProductId(
    std::int32_t productId, const std::optional<std::string>& serialNumber) const
{
    for (const auto& info : _supportedDeviceArray)
        if (info->productId() == productId && (!serialNumber || info->serialNumber() == *serialNumber))
            return info.get();
    return nullptr;
}
