/*
 * Checks the two-way table between key codes and X keysyms, and the process-wide injector that
 * callers reach through shared(). The table tests call the lookup functions directly and need no X
 * server; the injector test swaps in a recording one for the length of a scope.
 */
#include "platform/input/InputInjector.h"
#include "platform/input/InputInjectorKeyCodes.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

TEST(InputInjectorKeyCodes, KeysOfTheApplicationsPartsHaveTheirKeysyms)
{
    struct Case {
        std::uint16_t keyCode;
        std::uint32_t keysym;
    };
    const Case cases[] = {
        {116, XK_Prior},
        {121, XK_Next},
        {53, XK_Escape},
        {0, XK_a},
        {35, XK_p},
        {14, XK_e},
        {115, XK_Home},
        {119, XK_End},
        {117, XK_Delete},
        {76, XK_KP_Enter},
        {123, XK_Left},
        {126, XK_Up},
        {36, XK_Return},
        {51, XK_BackSpace},
        {55, XK_Super_L},
        {58, XK_Alt_L},
        {122, XK_F1},
        {111, XK_F12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::keysymForKeyCode(c.keyCode), c.keysym) << c.keyCode;
        EXPECT_EQ(platform::keyCodeForKeysym(c.keysym), c.keyCode) << c.keyCode;
    }
    // The upper-case keysym leads to the key of XK_a, so this direction is many to one: XK_A gives
    // 0, and 0 gives XK_a back.
    EXPECT_EQ(platform::keyCodeForKeysym(XK_A), 0);
    EXPECT_FALSE(platform::keysymForKeyCode(63)); // Fn
    EXPECT_FALSE(platform::keysymForKeyCode(200));
    EXPECT_FALSE(platform::keyCodeForKeysym(XK_Hyper_L));
}

TEST(InputInjectorKeyCodes, NoTwoKeyCodesShareAKeysym)
{
    // If two codes had the same keysym, the way back could name just one of them and the other
    // would fail here.
    for (std::uint16_t code = 0; code < 256; ++code) {
        if (const auto keysym = platform::keysymForKeyCode(code)) {
            EXPECT_EQ(platform::keyCodeForKeysym(*keysym), code) << code;
        }
    }
}

TEST(InputInjector, SharedIsSilentUntilOneIsInstalled)
{
    EXPECT_FALSE(platform::InputInjector::shared().postKeyEvent(0, true, 0));
    platform::RecordingInputInjector recording;
    {
        platform::ScopedInputInjector installed(recording);
        EXPECT_TRUE(platform::InputInjector::shared().postKeyEvent(116, true, 0x20000));
    }
    EXPECT_FALSE(platform::InputInjector::shared().postKeyEvent(116, false, 0));
    // One entry: the posts before and after the scope did not reach the recorder.
    EXPECT_EQ(recording.keyEvents(), (std::vector<platform::RecordingInputInjector::KeyEvent> {{116, true, 0x20000}}));
}
