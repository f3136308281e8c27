#pragma once

// The on-screen keyboard's panel: a titled utility panel at level 104 that never becomes the key
// window (the keys reach the text that has the keyboard focus), with one key button per key of
// its layout. Modifier keys latch: Command, Shift, Option, Control and Fn hold for the next key
// only, Caps Lock until it is pressed again; a second press of a latched key releases it without
// sending anything. Any other key is posted down and up with the latched modifiers.
//
// The kit's title strip is kTitleStripHeight (22) points high, 4 more than the 18 points the
// layout leaves above its keys: the panel is that much higher than the layout's frame size.
// Main thread only.

#include "04_Quillan/ToolBar/KEYDATA.h"
#include "04_Quillan/ToolBar/ZAMKeyboardServices.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class ZAMButton;
class ZAMKeyboardButtonCell;

class ZAMKeyboardWindow : public ZAMWindow {
public:
    static constexpr const char* kClassName = "ZAMKeyboardWindow";
    static constexpr int kWindowLevel = 104;
    // Key codes of the latching keys.
    static constexpr int kCommandKey = 55, kShiftKey = 56, kCapsLockKey = 57, kOptionKey = 58, kControlKey = 59,
                         kFunctionKey = 63, kReturnKey = 36;

    struct KeyButton {
        std::unique_ptr<ZAMButton> button;
        int keycode = 0;
    };

    // The panel of the layout, at the origin of the first screen; none when
    // the layout is refused (`error` then says why).
    static std::unique_ptr<ZAMKeyboardWindow> initWithLayout(std::span<const std::uint8_t> layout, bool bigEndian,
        std::shared_ptr<ZAMKeyboardServices> services, std::string* error = nullptr);
    ZAMKeyboardWindow(const ZAMKeyboardLayout& layout, std::shared_ptr<ZAMKeyboardServices> services);
    ~ZAMKeyboardWindow() override;

    bool canBecomeKeyWindow() const override { return false; }

    // Places the keys of the layout and sizes the panel.
    void KCAP_makeKeyboardLayout(const ZAMKeyboardLayout& layout);
    // One key button of the shape, in the panel's content coordinates.
    void appendKey(std::shared_ptr<const ZAMKeyShape> shape, const platform::Rect& rect, int keyCode);
    // A key button was pressed.
    void press_button(ZAMButton& sender);
    // Makes the edit window key when a canvas window holds the keyboard, then posts the key.
    void sendKeyEvent(std::uint16_t keyCode, bool keyDown, std::uint64_t flags);
    // The latched modifiers as the caps read them (platform::KeyCapModifier).
    std::uint32_t modifierFlags() const;
    void updateButton(int keyCode, bool select);
    // Releases every latched modifier but Caps Lock.
    void resetStickyKey();
    void updateControls() {}
    // The keyboard layout in use changed: the caps are drawn again.
    void inputSourceDidChanged();

    const std::vector<KeyButton>& buttonList() const { return m_ButtonList; }
    // The first button of the key code; none.
    ZAMButton* buttonWithKeyCode(int keyCode) const;
    // The panel's content as the user sees it.
    QImage picture() const;

private:
    void redisplay();

    bool m_with_cmdKey = false;
    bool m_with_shiftKey = false;
    bool m_with_optionKey = false;
    bool m_with_controlKey = false;
    bool m_with_functionKey = false;
    bool m_with_capslockKey = false;
    std::vector<KeyButton> m_ButtonList;
    std::shared_ptr<ZAMKeyboardServices> m_services;
    std::shared_ptr<platform::KeyCapTranslator> m_translator;
};
