#pragma once

#include <cstddef>
#include <cstdint>

// Walks over the descriptors of a USB configuration descriptor held in memory. Descriptors come
// from the device, so every walk is bounded: a descriptor counts only when its bLength is at least 2
// and it lies inside the end; a field is read only inside its descriptor's bLength.

// The status of a walk that found nothing (the USB status of an interface that was not found).
inline constexpr std::uint32_t kZAMUSBNotFound = 0xE000404E;

// The descriptor after `descriptor` (which must itself be whole before `end`); null when `descriptor`
// has a bLength below 2, or the next one does not fit before `end`.
const std::uint8_t* NextDescriptor(const std::uint8_t* descriptor, const std::uint8_t* end);
// Whether the descriptor at `at` is whole before `end` (bLength of at least 2, inside the end).
bool isWholeDescriptor(const std::uint8_t* at, const std::uint8_t* end);

// Each looks at the descriptors after `start` and stops at the first match, with status 0 and the
// descriptor in `*out`; a broken descriptor or the end gives kZAMUSBNotFound. The unit and terminal
// walks also stop at the next interface descriptor: the class-specific descriptors of the following
// interfaces (an audio function's terminals, a streaming interface) are never taken for the video
// control interface's own.
std::uint32_t FindNextInterfaceDescriptor(const std::uint8_t* end, const std::uint8_t* start, const std::uint8_t** out);
std::uint32_t FindProcessingUnitDescriptor(
    const std::uint8_t* end, const std::uint8_t* start, const std::uint8_t** out);
std::uint32_t FindInputTerminalDescriptor(const std::uint8_t* end, const std::uint8_t* start, const std::uint8_t** out);

// What the scan of a camera's configuration descriptor found: the ids of the processing unit and of
// the input terminal (2 and 1 when none is given) and the first three bytes of their bmControls.
struct ZAMUVCDescriptorScan {
    std::uint8_t processingUnitID = 2;
    std::uint8_t inputTerminalID = 1;
    std::uint8_t processingUnitControls[3] = {0, 0, 0};
    std::uint8_t cameraTerminalControls[3] = {0, 0, 0};
};

// Scans configuration descriptor bytes for the first VideoControl interface and the processing unit
// and input terminal described with it. wTotalLength is cut to the bytes given. A descriptor that is
// not a configuration descriptor, or a broken descriptor met on the way, gives the defaults: no
// controls.
ZAMUVCDescriptorScan scanVideoControlDescriptors(const std::uint8_t* data, std::size_t size);
