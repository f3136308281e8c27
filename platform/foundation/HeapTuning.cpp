/*
 * Sets two malloc thresholds; setting them also stops glibc from adjusting its mmap threshold by
 * itself.
 */
#include "platform/foundation/HeapTuning.h"

#include <malloc.h>

namespace platform {

void tuneHeapForLargeDocuments()
{
    constexpr int kLargestHeapBlock = 32 << 20;
    constexpr int kFreeHeapKept = 2 << 20;
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, kFreeHeapKept);
}

} // namespace platform
