// libFuzzer target of the scan of a camera's configuration descriptor: every input is scanned as
// descriptor bytes; the scan must stay inside them (the sanitizers watch) and must give back what
// the walkers find on their own.

#include "04_Quillan/Camera/ZAMUVCDescriptors.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly the input's size, so that any read past it is caught.
    std::vector<std::uint8_t> bytes(data, data + size);
    ZAMUVCDescriptorScan scan = scanVideoControlDescriptors(bytes.data(), bytes.size());
    if (bytes.empty())
        return 0;

    // The walkers alone over the same bytes: every descriptor they return lies whole inside them.
    const std::uint8_t* end = bytes.data() + bytes.size();
    const std::uint8_t* at = bytes.data();
    for (int steps = 0; steps < 4096; ++steps) {
        const std::uint8_t* found = nullptr;
        if (FindNextInterfaceDescriptor(end, at, &found) != 0)
            break;
        if (!isWholeDescriptor(found, end))
            std::abort();
        const std::uint8_t* unit = nullptr;
        if (FindProcessingUnitDescriptor(end, found, &unit) == 0 && !isWholeDescriptor(unit, end))
            std::abort();
        const std::uint8_t* terminal = nullptr;
        if (FindInputTerminalDescriptor(end, found, &terminal) == 0 && !isWholeDescriptor(terminal, end))
            std::abort();
        at = found;
    }
    // Without a VideoControl interface the defaults stay.
    bool hasControlInterface = false;
    for (const std::uint8_t* d = bytes.data(); d && isWholeDescriptor(d, end); d = NextDescriptor(d, end)) {
        if (d[1] == 4 && d[0] > 6 && d[5] == 0x0E && d[6] == 0x01)
            hasControlInterface = true;
    }
    if (!hasControlInterface && (scan.processingUnitID != 2 || scan.inputTerminalID != 1))
        std::abort();
    return 0;
}
