/*
 * Guards shared picture lists and recently scaled pictures with one mutex. listForType fills an
 * empty slot and hands out references, and sweep later drops lists without outside holders.
 * scaledPicture keeps its entries in order of last use, so the back one is dropped first.
 */
#include "04_Quillan/Graphic/ZAMBGPictureCache.h"

#include <algorithm>

ZAMBGPictureCache& ZAMBGPictureCache::sharedCache()
{
    static ZAMBGPictureCache cache;
    return cache;
}

ZAMBGImageListRef ZAMBGPictureCache::listForType(int type, const std::function<ZAMBGImageListRef()>& make)
{
    if (type < kFirstCachedType || type > kLastCachedType)
        return nullptr;
    std::lock_guard lock(m_mutex);
    ZAMBGImageListRef& slot = m_slots[static_cast<std::size_t>(type)];
    // The mutex is not recursive, so `make` must not call back into this cache. If it answers
    // none, the slot stays empty and the next call tries again.
    if (!slot)
        slot = make();
    return slot;
}

void ZAMBGPictureCache::sweep()
{
    std::lock_guard lock(m_mutex);
    for (ZAMBGImageListRef& slot : m_slots)
        if (slot && slot.use_count() == 1)
            slot.reset();
}

bool ZAMBGPictureCache::holdsListForType(int type) const
{
    if (type < kFirstCachedType || type > kLastCachedType)
        return false;
    std::lock_guard lock(m_mutex);
    return m_slots[static_cast<std::size_t>(type)] != nullptr;
}

QImage ZAMBGPictureCache::scaledPicture(const QImage& picture, QSize size)
{
    std::lock_guard lock(m_mutex);
    const auto found = std::find_if(m_scaled.begin(), m_scaled.end(),
        [&](const ScaledPicture& each) { return each.source == picture.cacheKey() && each.size == size; });
    if (found != m_scaled.end()) {
        // Moves the hit to the front and shifts the entries before it back by one.
        std::rotate(m_scaled.begin(), found, found + 1);
        return m_scaled.front().picture;
    }
    ScaledPicture made {
        picture.cacheKey(), size, picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)};
    m_scaled.insert(m_scaled.begin(), std::move(made));
    if (m_scaled.size() > kScaledPictureCount)
        m_scaled.pop_back();
    return m_scaled.front().picture;
}
