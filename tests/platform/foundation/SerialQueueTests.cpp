#include "platform/foundation/SerialQueue.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

TEST(SerialQueueTests, RunsWorkInOrderOnItsOwnThreadAndDrainsBeforeItEnds)
{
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
