#include "04_Quillan/Graphic/ZAMBGPictureCache.h"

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
