#pragma once

// The process-wide cache of generated background pictures: one slot per background type 1 to 18
// (white, black and green colour pictures, then squared paper, music paper, horizontal lines,
// vertical lines and the dashed grid, each in the white, black and green scheme). A slot's list
// is shared with every painter of that type; it is made by the first painter that needs it and
// emptied by a sweep once no painter holds it any more. Pages of type 0 (own colour) are never
// cached: each page paints its own colour.
//
// Pages are also built off the main thread (the document open road), so every access is locked.

#include "platform/graphics/Image.h"

#include <QImage>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

using ZAMBGImageList = std::vector<platform::Image>;
// A picture list shared between the cache and the painters (none: no list).
using ZAMBGImageListRef = std::shared_ptr<const ZAMBGImageList>;

class ZAMBGPictureCache {
public:
    static constexpr int kFirstCachedType = 1;
    static constexpr int kLastCachedType = 18;

    static ZAMBGPictureCache& sharedCache();

    // The list in the slot of `type`. When the slot is empty, `make` is called (under the lock,
    // so one list is made per slot) and a list it answers is stored. Types outside 1..18 answer
    // none without calling `make`.
    ZAMBGImageListRef listForType(int type, const std::function<ZAMBGImageListRef()>& make);

    // Empties every slot whose list nobody but the cache holds.
    void sweep();

    // Whether the slot of `type` holds a list.
    bool holdsListForType(int type) const;

    // The picture smoothly scaled to the size (area-averaged when smaller), kept for the few sizes
    // drawn last: a page shown at a scale is painted in pieces again and again at that size.
    QImage scaledPicture(const QImage& picture, QSize size);
    static constexpr std::size_t kScaledPictureCount = 4;

private:
    ZAMBGPictureCache() = default;

    mutable std::mutex m_mutex;
    // Index = background type: sColorWhites (1), sColorBlacks (2), sColorGreens (3),
    // sGraphPaperImages (4) .. sGraphPaperGreenImages (6), sMusicPaperImages (7) ..
    // sMusicPaperGreenImages (9), sHorizontalLine*Images (10..12), sVerticalLine*Images (13..15),
    // sCross*Images (16..18). Slot 0 stays unused.
    std::array<ZAMBGImageListRef, kLastCachedType + 1> m_slots;
    struct ScaledPicture {
        qint64 source = 0;
        QSize size;
        QImage picture;
    };
    // The last drawn first.
    std::vector<ScaledPicture> m_scaled;
};
