/*
 * Checks that maker, product and serial numbers are read from an EDID block built byte by byte,
 * that cut or damaged blocks give none, and that setting a provider's screens posts a notification
 * each time.
 */
#include "platform/ui/ScreenProvider.h"

#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

using platform::Bytes;
using platform::EdidIdentity;

namespace {

// A 128-byte base block with the EDID header and the given identity bytes.
Bytes edidBlock(std::uint8_t m0, std::uint8_t m1, std::uint16_t product, std::uint32_t serial)
{
    Bytes block(128, 0);
    const std::uint8_t header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::copy(std::begin(header), std::end(header), block.begin());
    block[8] = m0;
    block[9] = m1;
    // Product and serial go in low byte first, unlike the maker bytes: 0xA0B1 is stored as B1 A0,
    // and 0x01020304 as 04 03 02 01.
    block[10] = static_cast<std::uint8_t>(product & 0xFF);
    block[11] = static_cast<std::uint8_t>(product >> 8);
    for (int i = 0; i < 4; ++i)
        block[12 + i] = static_cast<std::uint8_t>(serial >> (8 * i));
    return block;
}

} // namespace

TEST(EdidIdentity, MakerDataOfTheBaseBlock)
{
    // "DEL": D=4, E=5, L=12 in five-bit letters -> 0x10AC.
    const auto identity = platform::parseEdidIdentity(edidBlock(0x10, 0xAC, 0xA0B1, 0x01020304));
    ASSERT_TRUE(identity);
    EXPECT_EQ(*identity, (EdidIdentity {0x10AC, 0xA0B1, 0x01020304}));
}

TEST(EdidIdentity, ShortOrHeaderlessBlocksHaveNone)
{
    Bytes block = edidBlock(0x10, 0xAC, 1, 1);
    // Header and identity bytes are intact here, so only the missing 128th byte can cause the
    // refusal.
    Bytes shortBlock(block.begin(), block.begin() + 127);
    EXPECT_FALSE(platform::parseEdidIdentity(shortBlock));
    block[7] = 0xFF;
    EXPECT_FALSE(platform::parseEdidIdentity(block));
    EXPECT_FALSE(platform::parseEdidIdentity({}));
}

TEST(ScriptedScreenProvider, EverySettingAnnouncesAChange)
{
    platform::ScriptedScreenProvider screens;
    int posted = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    const auto token = center.addObserver(
        platform::kApplicationDidChangeScreenParametersNotification, [&](const platform::Notification& notification) {
            EXPECT_EQ(notification.object, &screens);
            ++posted;
        });
    const auto layout = {platform::ScriptedScreenProvider::screen(platform::Rect(0, 0, 800, 600), 7)};
    screens.setScreens(layout);
    // Setting the same layout again still counts, which brings posted to 2.
    screens.setScreens(layout);
    // The observer refers to locals of this test while the default center is shared, so it must go
    // before they do.
    center.removeObserver(token);
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(screens.mainDisplayID(), 7u);
    EXPECT_EQ(platform::ScriptedScreenProvider().mainDisplayID(), 0u);
}
