/*
 * Keeps the list of attached cameras and asks each for its button state over USB control requests.
 * Watches report cameras coming and going by key; a new one is matched to a model by product id
 * and serial number and gets its own record. A poll lets the transport handle its events, then
 * goes through the cameras, each sending one request per address and passing the answers to its
 * record.
 */
#include "04_Quillan/Camera/VykUSBDevice.h"

#include <algorithm>
#include <cstdio>

std::optional<std::string> VykUSBDevice::getSerialNumber(const platform::Bytes& descriptor)
{
    if (descriptor.size() < 2 || descriptor[1] != 0x03)
        return std::nullopt;
    // Bounded by both lengths, as either may be the shorter. The bytes 0A 03 51 00 52 00 54 00 31
    // 00 give "QRT1".
    const std::size_t length = std::min<std::size_t>(descriptor.size(), descriptor[0]);
    std::string text;
    for (std::size_t at = 2; at < length; at += 2)
        text.push_back(static_cast<char>(descriptor[at]));
    if (text.size() < 2)
        return std::nullopt;
    return text;
}

std::unique_ptr<VykUSBDevice> VykUSBDevice::initWithDevice(
    const VykUSBDeviceIdentity& device, VykUSBTransport& transport)
{
    const std::optional<std::uint8_t> interfaceNumber = transport.videoControlInterface(device);
    if (!interfaceNumber)
        return nullptr;
    std::unique_ptr<VykUSBDevice> result(new VykUSBDevice(device, transport));
    result->_interfaceNumber = *interfaceNumber;
    const std::optional<platform::Bytes> descriptor = transport.serialNumberDescriptor(device);
    const std::optional<std::string> serial = descriptor ? getSerialNumber(*descriptor) : std::nullopt;
    // Without a readable serial number the product id alone decides. A camera with an unknown
    // serial number stays in the list without a record and reports no button.
    if (const VykDeviceInfo* model =
            VykDeviceInfoManager::sharedInstance().deviceInfoWithProductId(device.productID, serial)) {
        // A copy of its own, because decoding changes the record and two cameras of one model must
        // not share state.
        result->_deviceInfo = model->deviceInfo();
        result->_deviceInfo->setLocationId(device.locationID);
    }
    return result;
}

std::int32_t VykUSBDevice::getBtnStatus(std::shared_ptr<const VykNotification>& event)
{
    event.reset();
    if (!_deviceInfo)
        return kVykButtonNone;
    std::vector<platform::Bytes> answers;
    for (std::uint16_t address : _deviceInfo->addressArray()) {
        platform::Bytes buffer(_deviceInfo->deviceRequestLength(), 0);
        platform::UsbDeviceRequest request;
        // Device to host, addressed to an interface: type 2 (vendor) gives 0xC1, type 1 (class)
        // gives 0xA1.
        request.bmRequestType = std::uint8_t(0x81 | (_deviceInfo->deviceRequestType() << 5));
        request.bRequest = _deviceInfo->deviceRequest();
        request.wValue = _deviceInfo->deviceRequestValue();
        // For QRT2, address 3 becomes 0x0300, leaving the low byte for the interface number.
        request.wIndex = std::uint16_t(_deviceInfo->deviceRequestIndex(address) | _interfaceNumber);
        request.wLength = _deviceInfo->deviceRequestLength();
        request.pData = buffer.data();
        if (!_transport.controlRequest(_device, request))
            return kVykButtonNoCamera;
        buffer.resize(std::min<std::size_t>(buffer.size(), request.wLenDone));
        answers.push_back(std::move(buffer));
    }
    _deviceInfo->setCurrentStatus(answers);
    event = _deviceInfo->notificationForCurrentStatus();
    return _deviceInfo->buttonStatusForCurrentStatus();
}

VykUSBDeviceCore::~VykUSBDeviceCore()
{
    // The watch callbacks hold a pointer to this object, so they must end with it.
    for (int watch : _watches)
        _transport.unwatch(watch);
}

std::int32_t VykUSBDeviceCore::runUSBConnectionCheck()
{
    for (const auto& model : VykDeviceInfoManager::sharedInstance().supportedDeviceArray()) {
        const std::optional<int> watch = _transport.watch(
            std::uint16_t(model->venderId()), std::uint16_t(model->productId()),
            [this](const VykUSBDeviceIdentity& device) { deviceAdded(device); },
            [this](const std::string& key) { deviceTerminated(key); });
        if (!watch) {
            // Watches set up before the failure stay listed, so the destructor still removes them.
            std::fputs("QRT1Vyk:IOServiceMatching failure.\n", stderr);
            return -1;
        }
        _watches.push_back(*watch);
    }
    return 0;
}

void VykUSBDeviceCore::deviceAdded(const VykUSBDeviceIdentity& device)
{
    // Models of equal ids report the same cameras: each is kept once.
    const bool known = std::any_of(_added_devices.begin(), _added_devices.end(),
        [&](const auto& added) { return added->device().key == device.key; });
    if (known)
        return;
    if (auto added = VykUSBDevice::initWithDevice(device, _transport))
        _added_devices.push_back(std::move(added));
}

void VykUSBDeviceCore::deviceTerminated(const std::string& key)
{
    std::erase_if(_added_devices, [&](const auto& added) { return added->device().key == key; });
}

std::int32_t VykUSBDeviceCore::getBtnStatus(std::shared_ptr<const VykNotification>& event)
{
    event.reset();
    // Comes before the list is examined, so a camera added or removed during this call already
    // counts in this poll.
    _transport.handleEvents();
    if (_added_devices.empty())
        return kVykButtonNoCamera;
    for (const auto& device : _added_devices) {
        std::shared_ptr<const VykNotification> found;
        const std::int32_t status = device->getBtnStatus(found);
        // The first camera with an event ends the round, and later ones are not asked until the
        // next poll. A failed request brings no event, so it is passed over and does not hide the
        // other cameras.
        if (found) {
            event = std::move(found);
            return status;
        }
    }
    return kVykButtonNone;
}
