// Key caps from an XKB keymap compiled from names, through the key cell's lookup: the strings
// first, the keymap second, "?<code>" last.

#include "04_Quillan/ToolBar/ZAMKeyboardButtonCell.h"

#include "platform/input/XkbKeyCapTranslator.h"

#include <gtest/gtest.h>

namespace Modifier = platform::KeyCapModifier;

namespace {

TEST(ZAMKeyCaps, AUSKeymapGivesTheCapsUnderTheLatchedModifiers)
{
    std::shared_ptr<platform::XkbKeyCapTranslator> us =
        platform::XkbKeyCapTranslator::fromNames("evdev", "pc105", "us");
    ASSERT_TRUE(us);
    const ZAMKeyboardButtonCell cell(us);
    const struct {
        std::uint16_t code;
        std::uint32_t modifiers;
        const char* cap;
    } cases[] = {
        {0, 0, "a"},
        {0, Modifier::Shift, "A"},
        {0, Modifier::CapsLock, "A"},
        {18, 0, "1"},
        {18, Modifier::Shift, "!"},
        {18, Modifier::CapsLock, "1"},
        {50, Modifier::Shift, "~"},
        {49, 0, "space"},
        {56, 0, "shift"},
        {36, Modifier::Shift, "return"},
        {123, Modifier::Function, "home"},
        // Insert has neither a label nor a text.
        {114, 0, "?<114>"},
        // A keysym the keymap lacks (the section sign).
        {10, 0, "?<10>"},
        // A code outside the vocabulary.
        {200, 0, "?<200>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cell.stringForKeyCode(c.code, c.modifiers), c.cap) << c.code << " " << c.modifiers;
    // Keys without a character give none from the keymap itself.
    EXPECT_EQ(us->textForKeyCode(36, 0), std::nullopt);
    EXPECT_EQ(us->textForKeyCode(56, 0), std::nullopt);
}

TEST(ZAMKeyCaps, TheCapsFollowTheKeyThePosterTypesAndTheThirdLevel)
{
    // German: the key of "y" is where US has "z"; Option is the third level (AltGr).
    const auto de = platform::XkbKeyCapTranslator::fromNames("evdev", "pc105", "de");
    ASSERT_TRUE(de);
    EXPECT_EQ(de->textForKeyCode(16, 0), "y");
    EXPECT_EQ(de->textForKeyCode(16, Modifier::Shift), "Y");
    EXPECT_EQ(de->textForKeyCode(12, Modifier::Option), "@");
    EXPECT_EQ(de->textForKeyCode(19, Modifier::Shift), "\"");
}

TEST(ZAMKeyCaps, AnUnknownLayoutIsRefused)
{
    EXPECT_FALSE(platform::XkbKeyCapTranslator::fromNames("evdev", "pc105", "no-such-layout"));
}

} // namespace
