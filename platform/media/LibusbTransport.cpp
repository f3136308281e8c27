/*
 * Lists USB devices by their bus and port path, rebuilds the bytes of a configuration descriptor
 * from libusb's parsed form, and finds an interface by class and subclass. devices hands out infos
 * whose key names the physical port; withConfiguration later walks a fresh device list and matches
 * that key, so no libusb pointer outlives a call. Control requests leave libusb: a device's
 * location is turned into its video node, and the request target is made from that.
 */
#include "platform/media/LibusbTransport.h"
#include "platform/media/LinuxMediaDevices.h"
#include "platform/media/UsbIdentity.h"
#include "platform/media/UvcV4L2Controls.h"

#include <string>

namespace platform {

namespace {

// Bus 1 with ports {4, 2} gives "1-4.2", and a count of 0 gives "1-". devices and
// withConfiguration must build keys alike, or no lookup matches.
std::string keyOf(std::uint8_t bus, const std::uint8_t* ports, int count)
{
    std::string key = std::to_string(bus) + "-";
    for (int i = 0; i < count; ++i)
        key += (i ? "." : "") + std::to_string(ports[i]);
    return key;
}

void append(Bytes& bytes, const void* data, std::size_t length)
{
    const auto* begin = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), begin, begin + length);
}

} // namespace

LibusbTransport::LibusbTransport()
{
    // A failed init leaves a null context; devices then answers an empty list and
    // withConfiguration false.
    if (libusb_init(&m_context) != 0)
        m_context = nullptr;
}

LibusbTransport::~LibusbTransport()
{
    if (m_context)
        libusb_exit(m_context);
}

std::vector<UsbDeviceInfo> LibusbTransport::devices()
{
    std::vector<UsbDeviceInfo> result;
    if (!m_context)
        return result;
    libusb_device** list = nullptr;
    ssize_t count = libusb_get_device_list(m_context, &list);
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor {};
        if (libusb_get_device_descriptor(list[i], &descriptor) != 0)
            continue;
        // USB allows at most seven ports in a chain, so eight entries are enough; a negative depth
        // is an error and is treated as no ports.
        std::uint8_t ports[8];
        int depth = libusb_get_port_numbers(list[i], ports, sizeof ports);
        std::uint8_t bus = libusb_get_bus_number(list[i]);
        UsbDeviceInfo info;
        info.vendorID = descriptor.idVendor;
        info.productID = descriptor.idProduct;
        info.locationID =
            depth > 0 ? usbDeviceLocationID(bus, std::span<const std::uint8_t>(ports, std::size_t(depth))) : 0;
        info.key = keyOf(bus, ports, depth > 0 ? depth : 0);
        result.push_back(std::move(info));
    }
    if (list)
        libusb_free_device_list(list, 1);
    return result;
}

// Calls use at most once, for the first device whose key matches. The descriptor is freed right
// after the call, so use must copy what it needs. The answer is true only if use ran.
template <typename Use>
bool LibusbTransport::withConfiguration(const UsbDeviceInfo& info, std::uint8_t index, Use use)
{
    if (!m_context)
        return false;
    libusb_device** list = nullptr;
    ssize_t count = libusb_get_device_list(m_context, &list);
    bool used = false;
    for (ssize_t i = 0; i < count && !used; ++i) {
        std::uint8_t ports[8];
        int depth = libusb_get_port_numbers(list[i], ports, sizeof ports);
        if (keyOf(libusb_get_bus_number(list[i]), ports, depth > 0 ? depth : 0) != info.key)
            continue;
        libusb_config_descriptor* configuration = nullptr;
        if (libusb_get_config_descriptor(list[i], index, &configuration) == 0 && configuration) {
            use(*configuration);
            libusb_free_config_descriptor(configuration);
            used = true;
        }
        // A match ends the search even when its descriptor could not be read, as no other device
        // has that port path.
        break;
    }
    if (list)
        libusb_free_device_list(list, 1);
    return used;
}

Bytes LibusbTransport::serializeConfiguration(const libusb_config_descriptor& c)
{
    // The two zeros hold the place of the total length, which is known only once everything is
    // appended.
    Bytes bytes = {9, LIBUSB_DT_CONFIG, 0, 0, c.bNumInterfaces, c.bConfigurationValue, c.iConfiguration, c.bmAttributes,
        c.MaxPower};
    if (c.extra && c.extra_length > 0)
        append(bytes, c.extra, std::size_t(c.extra_length));
    for (int i = 0; i < c.bNumInterfaces && c.interface; ++i) {
        const libusb_interface& interface = c.interface[i];
        for (int a = 0; a < interface.num_altsetting && interface.altsetting; ++a) {
            const libusb_interface_descriptor& s = interface.altsetting[a];
            std::uint8_t header[9] = {9, LIBUSB_DT_INTERFACE, s.bInterfaceNumber, s.bAlternateSetting, s.bNumEndpoints,
                s.bInterfaceClass, s.bInterfaceSubClass, s.bInterfaceProtocol, s.iInterface};
            append(bytes, header, sizeof header);
            if (s.extra && s.extra_length > 0)
                append(bytes, s.extra, std::size_t(s.extra_length));
            for (int e = 0; e < s.bNumEndpoints && s.endpoint; ++e) {
                const libusb_endpoint_descriptor& p = s.endpoint[e];
                // The packet size goes out low byte first: 512 (0x0200) becomes 0x00, 0x02.
                std::uint8_t endpoint[7] = {7, LIBUSB_DT_ENDPOINT, p.bEndpointAddress, p.bmAttributes,
                    std::uint8_t(p.wMaxPacketSize), std::uint8_t(p.wMaxPacketSize >> 8), p.bInterval};
                append(bytes, endpoint, sizeof endpoint);
                if (p.extra && p.extra_length > 0)
                    append(bytes, p.extra, std::size_t(p.extra_length));
            }
        }
    }
    // One interface with one endpoint and no extras totals 9 + 9 + 7 = 25. The field has 16 bits,
    // so a larger total is written as 65535 while the bytes stay whole.
    std::size_t total = std::min<std::size_t>(bytes.size(), 0xFFFF);
    bytes[2] = std::uint8_t(total);
    bytes[3] = std::uint8_t(total >> 8);
    return bytes;
}

std::optional<Bytes> LibusbTransport::configurationDescriptor(const UsbDeviceInfo& info, std::uint8_t index)
{
    // Stays empty if the device is gone or has no configuration at that index.
    std::optional<Bytes> bytes;
    withConfiguration(info, index, [&](const libusb_config_descriptor& c) { bytes = serializeConfiguration(c); });
    return bytes;
}

std::shared_ptr<UsbRequestTarget> LibusbTransport::deviceTarget(const UsbDeviceInfo& info)
{
    // A device without a capture node has no target, so the answer is null.
    std::string node = videoNodeOfUsbLocation(info.locationID);
    return node.empty() ? nullptr : makeV4L2RequestTarget(node);
}

std::optional<UsbTransport::Interface> LibusbTransport::findInterface(
    const UsbDeviceInfo& info, std::uint8_t interfaceClass, std::uint8_t interfaceSubClass)
{
    std::optional<std::uint8_t> number;
    withConfiguration(info, 0, [&](const libusb_config_descriptor& c) {
        // The first match in descriptor order wins: break leaves the settings loop and the test of
        // number ends the outer one.
        for (int i = 0; i < c.bNumInterfaces && c.interface && !number; ++i) {
            const libusb_interface& interface = c.interface[i];
            for (int a = 0; a < interface.num_altsetting && interface.altsetting; ++a) {
                const libusb_interface_descriptor& s = interface.altsetting[a];
                if (s.bInterfaceClass == interfaceClass && s.bInterfaceSubClass == interfaceSubClass) {
                    number = s.bInterfaceNumber;
                    break;
                }
            }
        }
    });
    if (!number)
        return std::nullopt;
    std::string node = videoNodeOfUsbLocation(info.locationID);
    if (node.empty())
        return std::nullopt;
    return Interface {makeV4L2RequestTarget(node), *number};
}

} // namespace platform
