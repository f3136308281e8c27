/*
 * Checks that a serial queue runs work in the order given and off the caller's thread, finishes
 * what is queued before it is destroyed, and refuses to wait on itself.
 */
#include "platform/foundation/SerialQueue.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

TEST(SerialQueueTests, RunsWorkInOrderOnItsOwnThreadAndDrainsBeforeItEnds)
{
    // Declared outside the block so that they outlive the queue: its destructor returns only after
    // the queued work has run, which is why the results can be read below without a lock.
    std::vector<int> order;
    std::promise<bool> onQueue;
    {
        platform::SerialQueue queue("Test Queue");
        EXPECT_FALSE(queue.isCurrent());
        queue.async([&] { onQueue.set_value(queue.isCurrent()); });
        for (int i = 0; i < 50; ++i)
            queue.async([&order, i] { order.push_back(i); });
    }
    EXPECT_TRUE(onQueue.get_future().get());
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(SerialQueueTests, SyncWaitsForEarlierWorkAndIsRefusedOnTheQueueItself)
{
    platform::SerialQueue queue("Test Queue");
    std::vector<int> order;
    queue.async([&order] { order.push_back(1); });
    EXPECT_TRUE(queue.sync([&order] { order.push_back(2); }));
    EXPECT_EQ(order, (std::vector<int> {1, 2}));

    // From inside the queue a sync would wait for itself forever: it is refused and nothing runs.
    bool innerRan = false;
    bool innerAccepted = true;
    EXPECT_TRUE(queue.sync([&] { innerAccepted = queue.sync([&innerRan] { innerRan = true; }); }));
    EXPECT_FALSE(innerAccepted);
    EXPECT_FALSE(innerRan);
}
