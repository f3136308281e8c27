#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using platform::Notification;
using platform::NotificationCenter;
using platform::Value;

TEST(NotificationCenterTest, DeliversByNameInOrderWithSenderAndUserInfo)
{
    NotificationCenter center;
    std::vector<std::string> log;
    const int sender = 0;
    center.addObserver("A", [&](const Notification& note) {
        log.push_back("first " + note.name + " " + *note.userInfo.at("key").asString());
        EXPECT_EQ(note.object, &sender);
    });
    center.addObserver("B", [&](const Notification& note) { log.push_back("other " + note.name); });
    center.addObserver("A", [&](const Notification&) { log.push_back("second A"); });

    center.postNotificationName("A", &sender, {{"key", Value("value")}});
    EXPECT_EQ(log, (std::vector<std::string> {"first A value", "second A"}));
    log.clear();
    center.postNotificationName("C");
    EXPECT_TRUE(log.empty());
    EXPECT_NE(&NotificationCenter::defaultCenter(), &center);
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}

TEST(NotificationCenterTest, ObserverRemovedDuringDeliveryIsNotCalledAfterwards)
{
    NotificationCenter center;
    std::vector<std::string> log;
    NotificationCenter::Token second = 0;
    NotificationCenter::Token first = center.addObserver("A", [&](const Notification&) {
        log.push_back("first");
        center.removeObserver(first); // itself, while being told
        center.removeObserver(second); // one whose turn has not come
        center.addObserver("A", [&](const Notification&) { log.push_back("added"); });
    });
    second = center.addObserver("A", [&](const Notification&) { log.push_back("second"); });
    EXPECT_NE(first, 0u);

    center.postNotificationName("A");
    EXPECT_EQ(log, (std::vector<std::string> {"first"})) << "one added while told waits for the next post";
    center.postNotificationName("A");
    EXPECT_EQ(log, (std::vector<std::string> {"first", "added"}));
    center.removeObserver(first); // removing twice is harmless
    center.removeObserver(12345);
}

TEST(NotificationCenterTest, RemovalWaitsForACallRunningOnAnotherThread)
{
    NotificationCenter center;
    std::atomic<bool> entered {false};
    std::atomic<bool> release {false};
    std::atomic<bool> finished {false};
    // The threads block on the flags (std::atomic::wait) rather than spin on them.
    const auto token = center.addObserver("A", [&](const Notification&) {
        entered = true;
        entered.notify_all();
        release.wait(false);
        finished = true;
    });
    std::thread poster([&] { center.postNotificationName("A"); });
    entered.wait(false);
    // The call is let go 20 ms on, by when the removal below has begun: a removal that did not wait for the call
    // returns before it finishes. No event tells that the removal is waiting, so the time stands in for one.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release = true;
        release.notify_all();
    });
    center.removeObserver(token);
    EXPECT_TRUE(finished) << "removal returned while the observer was still running";
    poster.join();
    releaser.join();

    // Many threads adding, posting and removing at once.
    std::atomic<int> calls {0};
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread)
        threads.emplace_back([&] {
            for (int round = 0; round < 200; ++round) {
                const auto own = center.addObserver("B", [&](const Notification&) { ++calls; });
                center.postNotificationName("B");
                center.removeObserver(own);
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_GE(calls.load(), 800);
}
