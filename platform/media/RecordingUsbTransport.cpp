/*
 * Plays the part of the USB bus from a script: devices are added with their descriptors, and a
 * responder function decides how requests end. The targets handed out are thin handles that pass
 * opens, closes, entity ids and requests back to the transport, which writes them to one log in
 * order of arrival. One mutex guards devices, log, requests and responder, and it is released
 * before the responder is called.
 */
#include "platform/media/RecordingUsbTransport.h"

#include <algorithm>
#include <cstdio>

namespace platform {

// Holds a plain reference to the transport, so the transport must outlive the targets it hands
// out, even though those are shared pointers.
class RecordingUsbTransport::Target : public UsbRequestTarget {
public:
    Target(RecordingUsbTransport& owner, std::string name) : m_owner(owner), m_name(std::move(name)) {}

    bool open() override
    {
        // The attempt is logged before the result is decided, so an open that fails leaves a line
        // too.
        m_owner.note(m_name + " open");
        return !m_owner.m_openFails;
    }
    void close() override { m_owner.note(m_name + " close"); }
    bool sendRequest(UsbDeviceRequest& request) override { return m_owner.answer(m_name, request); }
    void setEntityIDs(std::uint8_t terminal, std::uint8_t unit) override
    {
        m_owner.note(m_name + " entities " + std::to_string(terminal) + " " + std::to_string(unit));
    }

private:
    RecordingUsbTransport& m_owner;
    std::string m_name;
};

void RecordingUsbTransport::addDevice(Device device)
{
    std::lock_guard lock(m_mutex);
    m_devices.push_back(std::move(device));
}

void RecordingUsbTransport::setResponder(Responder responder)
{
    std::lock_guard lock(m_mutex);
    m_responder = std::move(responder);
}

std::vector<std::string> RecordingUsbTransport::log() const
{
    std::lock_guard lock(m_mutex);
    return m_log;
}

std::vector<RecordingUsbTransport::Request> RecordingUsbTransport::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

// Forgets only what was recorded; devices, responder and the open-failure setting stay, so a
// script can go on with an empty log.
void RecordingUsbTransport::clear()
{
    std::lock_guard lock(m_mutex);
    m_log.clear();
    m_requests.clear();
}

std::vector<UsbDeviceInfo> RecordingUsbTransport::devices()
{
    std::lock_guard lock(m_mutex);
    std::vector<UsbDeviceInfo> infos;
    for (const Device& device : m_devices)
        infos.push_back(device.info);
    return infos;
}

// The caller holds m_mutex and uses the pointer only while holding it, because addDevice may move
// the vector's elements. Location, vendor and product must all match; with equal entries the first
// one added is found.
const RecordingUsbTransport::Device* RecordingUsbTransport::find(const UsbDeviceInfo& info) const
{
    auto found = std::find_if(m_devices.begin(), m_devices.end(), [&](const Device& d) {
        return d.info.locationID == info.locationID && d.info.vendorID == info.vendorID &&
            d.info.productID == info.productID;
    });
    return found == m_devices.end() ? nullptr : &*found;
}

std::optional<Bytes> RecordingUsbTransport::configurationDescriptor(const UsbDeviceInfo& info, std::uint8_t index)
{
    std::lock_guard lock(m_mutex);
    const Device* device = find(info);
    // Only configuration 0 exists here; a known device added without a descriptor gives none as
    // well.
    if (!device || index != 0)
        return std::nullopt;
    return device->descriptor;
}

std::shared_ptr<UsbRequestTarget> RecordingUsbTransport::deviceTarget(const UsbDeviceInfo& info)
{
    {
        std::lock_guard lock(m_mutex);
        if (!find(info))
            return nullptr;
    }
    // The name is the same for each device, so log lines of two devices can't be told apart by it.
    return std::make_shared<Target>(*this, "device");
}

std::optional<UsbTransport::Interface> RecordingUsbTransport::findInterface(
    const UsbDeviceInfo& info, std::uint8_t interfaceClass, std::uint8_t interfaceSubClass)
{
    std::lock_guard lock(m_mutex);
    const Device* device = find(info);
    // Class 14 with subclass 1 is VideoControl in the USB video class, the one interface a
    // scripted device can have.
    if (!device || interfaceClass != 14 || interfaceSubClass != 1 || !device->videoControlInterface)
        return std::nullopt;
    return Interface {std::make_shared<Target>(*this, "interface"), *device->videoControlInterface};
}

void RecordingUsbTransport::note(std::string line)
{
    std::lock_guard lock(m_mutex);
    m_log.push_back(std::move(line));
}

bool RecordingUsbTransport::answer(const std::string& target, UsbDeviceRequest& request)
{
    Request recorded {
        target, request.bmRequestType, request.bRequest, request.wValue, request.wIndex, request.wLength, {}};
    // Bit 7 of bmRequestType gives the direction: 0x21 & 0x80 is 0, a SET whose bytes are copied
    // now, while 0xa1 & 0x80 is 0x80, a GET whose buffer holds nothing to record yet.
    bool isSet = (request.bmRequestType & 0x80) == 0;
    if (isSet && request.pData)
        recorded.data.assign(request.pData, request.pData + request.wLength);
    char line[96];
    std::snprintf(line, sizeof line, "%s request %02x %02x %04x %04x %u", target.c_str(), request.bmRequestType,
        request.bRequest, request.wValue, request.wIndex, unsigned(request.wLength));
    Responder responder;
    {
        std::lock_guard lock(m_mutex);
        m_log.push_back(line);
        m_requests.push_back(recorded);
        // The copy lets the call below run without the mutex, so the responder may itself read the
        // log or be replaced meanwhile.
        responder = m_responder;
    }
    // Without a responder the request fails, but it has already been recorded.
    std::optional<Bytes> reply = responder ? responder(recorded) : std::nullopt;
    if (!reply)
        return false;
    if (!isSet && request.pData) {
        // A reply never writes past the caller's buffer: 4 bytes for a wLength of 2 are cut to 2,
        // and 1 byte sets wLenDone to 1.
        std::size_t count = std::min<std::size_t>(reply->size(), request.wLength);
        std::copy_n(reply->begin(), count, request.pData);
        request.wLenDone = static_cast<std::uint32_t>(count);
    } else {
        request.wLenDone = request.wLength;
    }
    return true;
}

} // namespace platform
