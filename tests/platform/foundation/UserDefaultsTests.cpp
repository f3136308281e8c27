/*
 * Checks how registered defaults are stored under their keys and how one stored value reads as an
 * object, a bool, a double or an integer. Most checks use a local UserDefaults, so the shared
 * standard() object is only compared with itself and not filled.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/ValuePrinter.h"

#include <gtest/gtest.h>

#include <thread>

using platform::UserDefaults;
using platform::Value;

TEST(UserDefaults, RegisteredValuesAreReadByKey)
{
    UserDefaults defaults;
    EXPECT_TRUE(defaults.objectForKey("ShowsWelcomeNote").isNull());
    EXPECT_FALSE(defaults.boolForKey("ShowsWelcomeNote"));

    defaults.registerDefaults({{"ShowsWelcomeNote", "YES"}, {"ThresholdDragLength", 5.0}});
    // Registering merges: one key gets a new value, another is added, and the untouched one stays,
    // which makes three keys.
    defaults.registerDefaults({{"ThresholdDragLength", 8.5}, {"DumpHIDEventLog", false}});
    EXPECT_EQ(defaults.objectForKey("ShowsWelcomeNote"), Value("YES"));
    EXPECT_TRUE(defaults.boolForKey("ShowsWelcomeNote"));
    EXPECT_EQ(defaults.objectForKey("ThresholdDragLength"), Value(8.5)) << "registered again";
    EXPECT_EQ(defaults.doubleForKey("ThresholdDragLength"), 8.5);
    EXPECT_EQ(defaults.integerForKey("ThresholdDragLength"), 8);
    EXPECT_FALSE(defaults.boolForKey("DumpHIDEventLog"));
    EXPECT_EQ(defaults.registeredDefaults().size(), 3u);
}

TEST(UserDefaults, TextsReadAsBoolsAndNumbers)
{
    struct Case {
        const char* text;
        bool flag;
        double number;
    };
    // Words such as "YES" give a flag but read as the number 0. The text "0.5" is the reverse
    // case: it reads as 0.5 and yet as false, unlike " 2.5", whose leading blank is skipped.
    const Case cases[] = {
        {"YES", true, 0},
        {"yes", true, 0},
        {"true", true, 0},
        {"NO", false, 0},
        {"false", false, 0},
        {"0", false, 0},
        {"1", true, 1},
        {"-3", true, -3},
        {"007", true, 7},
        {" 2.5", true, 2.5},
        {"0.5", false, 0.5},
        {"", false, 0},
    };
    UserDefaults defaults;
    for (const Case& c : cases) {
        // Replaces the text of the round before under the same key.
        defaults.registerDefaults({{"key", c.text}});
        EXPECT_EQ(defaults.boolForKey("key"), c.flag) << '"' << c.text << '"';
        EXPECT_EQ(defaults.doubleForKey("key"), c.number) << '"' << c.text << '"';
    }
}

TEST(UserDefaults, StandardIsSharedAndSafeAcrossThreads)
{
    EXPECT_EQ(&UserDefaults::standard(), &UserDefaults::standard());
    UserDefaults defaults;
    std::vector<std::thread> threads;
    // Thread t writes its own key and reads that of its neighbour, thread 3 reading key0, so
    // registering and reading overlap. The numbers written end at 1999, so the bound holds in
    // whatever order the threads run.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&defaults, t] {
            for (int i = 0; i < 2000; ++i) {
                defaults.registerDefaults({{"key" + std::to_string(t), i}});
                EXPECT_LE(defaults.integerForKey("key" + std::to_string((t + 1) % 4)), 1999);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // After the joins, each key must hold the last number its thread wrote.
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(defaults.integerForKey("key" + std::to_string(t)), 1999);
}
