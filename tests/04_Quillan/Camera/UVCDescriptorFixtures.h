#pragma once

#include "platform/foundation/Bytes.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

// Configuration descriptors in the USB Video Class vocabulary, put together descriptor by descriptor.
class DescriptorBuilder {
public:
    DescriptorBuilder& add(std::initializer_list<std::uint8_t> bytes)
    {
        m_body.insert(m_body.end(), bytes);
        return *this;
    }
    DescriptorBuilder& add(const std::vector<std::uint8_t>& bytes)
    {
        m_body.insert(m_body.end(), bytes.begin(), bytes.end());
        return *this;
    }
    DescriptorBuilder& interfaceAssociation() { return add({8, 0x0B, 0, 2, 0x0E, 3, 0, 0}); }
    DescriptorBuilder& videoControlInterface(std::uint8_t number = 0)
    {
        return add({9, 4, number, 0, 1, 0x0E, 1, 0, 0});
    }
    DescriptorBuilder& videoControlHeader()
    {
        return add({13, 0x24, 1, 0x00, 0x01, 0x33, 0, 0x80, 0x8D, 0x5B, 0, 1, 1});
    }
    // Input terminal with its bmControls (bControlSize = the count of bytes given).
    DescriptorBuilder& inputTerminal(
        std::uint8_t id, std::uint16_t type, const std::vector<std::uint8_t>& controls, int lengthCut = 0)
    {
        std::vector<std::uint8_t> d = {0, 0x24, 2, id, std::uint8_t(type), std::uint8_t(type >> 8), 0, 0, 0, 0, 0, 0, 0,
            0, std::uint8_t(controls.size())};
        d.insert(d.end(), controls.begin(), controls.end());
        d[0] = std::uint8_t(d.size() - lengthCut);
        d.resize(d.size() - lengthCut);
        return add(d);
    }
    DescriptorBuilder& processingUnit(std::uint8_t id, const std::vector<std::uint8_t>& controls)
    {
        std::vector<std::uint8_t> d = {0, 0x24, 5, id, 1, 0, 0, std::uint8_t(controls.size())};
        d.insert(d.end(), controls.begin(), controls.end());
        d.push_back(0);
        d[0] = std::uint8_t(d.size());
        return add(d);
    }
    DescriptorBuilder& outputTerminal() { return add({9, 0x24, 3, 3, 1, 1, 0, 2, 0}); }
    DescriptorBuilder& interruptEndpoint() { return add({7, 5, 0x81, 3, 0x10, 0, 6}).add({5, 0x25, 3, 0x10, 0}); }
    DescriptorBuilder& videoStreamingInterface() { return add({9, 4, 1, 0, 0, 0x0E, 2, 0, 0}); }
    DescriptorBuilder& audioControlInterface() { return add({9, 4, 2, 0, 0, 1, 1, 0, 0}); }

    // The configuration descriptor in front; wTotalLength the whole length plus `extraTotal`.
    platform::Bytes build(int extraTotal = 0) const
    {
        std::size_t total = 9 + m_body.size() + extraTotal;
        platform::Bytes bytes = {9, 2, std::uint8_t(total), std::uint8_t(total >> 8), 2, 1, 0, 0x80, 0xFA};
        bytes.insert(bytes.end(), m_body.begin(), m_body.end());
        return bytes;
    }

private:
    std::vector<std::uint8_t> m_body;
};

// A typical document camera: terminal 3 with zoom, pan-tilt, roll, focus auto and privacy; processing
// unit 5 with brightness, contrast and white balance.
inline platform::Bytes documentCameraDescriptor()
{
    // Camera terminal bits D1 (AE mode), D3 (exposure), D9 zoom, D11 pan-tilt, D13 roll, D17 focus auto,
    // D18 privacy.
    std::vector<std::uint8_t> terminal = {0x0A, 0x2A, 0x06};
    // Processing unit bits D0 brightness, D1 contrast, D6 white balance, D12 white balance auto.
    std::vector<std::uint8_t> unit = {0x43, 0x10};
    return DescriptorBuilder()
        .interfaceAssociation()
        .videoControlInterface()
        .videoControlHeader()
        .inputTerminal(3, 0x0201, terminal)
        .processingUnit(5, unit)
        .outputTerminal()
        .interruptEndpoint()
        .videoStreamingInterface()
        .build();
}
