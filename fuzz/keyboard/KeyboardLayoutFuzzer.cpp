// libFuzzer target of the on-screen keyboard's layout reader: every input is read as a layout in
// both byte orders. Reads must stay inside the bytes (the sanitizers watch); an accepted layout
// keeps to the limits and puts every key inside the panel it sizes.

#include "04_Quillan/ToolBar/KEYDATA.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void check(const std::vector<std::uint8_t>& bytes, bool bigEndian)
{
    const std::optional<ZAMKeyboardLayout> layout = KCAP_parseLayout(bytes, bigEndian);
    if (!layout)
        return;
    if (layout->frameSize.width > kMaxPanelExtent || layout->frameSize.height > kMaxPanelExtent)
        std::abort();
    if (layout->keys.size() > kMaxShapeRecords * kMaxRecordKeys)
        std::abort();
    for (const KEYDATA& key : layout->keys) {
        if (!key.shape() || key.shape()->rects.size() > kMaxOutlinePoints)
            std::abort();
        // The margins: 10 left and below, 10 right and 18 above the keys' truncated extent.
        if (key.rect().minX() < 9 || key.rect().minY() < 9 || key.rect().maxX() > layout->frameSize.width - 9 ||
            key.rect().maxY() > layout->frameSize.height - 17)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly the input's size, so that any read past it is caught.
    const std::vector<std::uint8_t> bytes(data, data + size);
    check(bytes, false);
    check(bytes, true);
    return 0;
}
