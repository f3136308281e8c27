#pragma once

#include "platform/input/KeyCapTranslator.h"

#include <memory>
#include <string>

namespace platform {

// Key caps from an XKB keymap through libxkbcommon. A key code is turned into its keysym by the
// shell's key-code table (InputInjectorKeyCodes.h) and found on the keymap as the XTest poster
// finds it (the lowest keycode carrying the keysym, first on the shift level 1 of the layout group
// in force), so a cap shows what the key types. The caps' modifiers become the keymap's: Shift,
// Lock, Control, and Option as the third level (Mod5). Keys whose text is a control character
// (Return, Tab, Escape, ...) give none.
class XkbKeyCapTranslator final : public KeyCapTranslator {
public:
    ~XkbKeyCapTranslator() override;

    // A keymap compiled from rules, model, layout, variant and options names ("evdev", "pc105",
    // "us", "", ""); none when it cannot be compiled.
    static std::unique_ptr<XkbKeyCapTranslator> fromNames(const std::string& rules, const std::string& model,
        const std::string& layout, const std::string& variant = {}, const std::string& options = {});
    // The keymap of the X server of the display ($DISPLAY when empty), followed through the server's
    // XKB notifications: a new keymap or another layout group is taken over and announced. None
    // without the server or its XKB extension. Main thread (the notifications arrive on its loop).
    static std::unique_ptr<XkbKeyCapTranslator> fromXServer(const std::string& displayName = {});

    std::optional<std::string> textForKeyCode(std::uint16_t keyCode, std::uint32_t modifierState) const override;

    // Reads what the server announced; the socket watch calls it.
    void processServerEvents();

private:
    struct Keymap;
    explicit XkbKeyCapTranslator(std::unique_ptr<Keymap> keymap);

    std::unique_ptr<Keymap> m_keymap;
};

} // namespace platform
