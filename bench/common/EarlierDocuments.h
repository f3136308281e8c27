#pragma once

// The documents of earlier runs of a benchmark. A document's last holders can be a result delivery thread or a
// hand-off to the main thread that runs only when the main thread handles its events; a run starts once they are
// gone, so that its peak holds no document of the run before.

#include "04_Quillan/Document/ZAMDocument.h"

#include "tests/conversion/testkit/EventLoopWaits.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace bench {

inline std::vector<std::weak_ptr<ZAMDocument>>& earlierDocuments()
{
    static std::vector<std::weak_ptr<ZAMDocument>> documents;
    return documents;
}

// Handles the main thread's events until every earlier document is gone (30 seconds at most), then forgets them.
inline void letEarlierDocumentsGo()
{
    auto& documents = earlierDocuments();
    testkit::processEventsUntil(
        [&] {
            return std::all_of(
                documents.begin(), documents.end(), [](const auto& document) { return document.expired(); });
        },
        30000);
    documents.clear();
}

} // namespace bench
