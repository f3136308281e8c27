#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// Modifier state of a key-cap lookup: the generic bit of each modifier with its device bit, as the
// on-screen keyboard's caps give them (a latched Command adds nothing).
namespace KeyCapModifier {
inline constexpr std::uint32_t CapsLock = 0x20004;
inline constexpr std::uint32_t Shift = 0x20002;
inline constexpr std::uint32_t Option = 0x80040;
inline constexpr std::uint32_t Control = 0x100010;
inline constexpr std::uint32_t Function = 0x800000;
} // namespace KeyCapModifier

// The text a key gives under the keyboard layout in use, for the caps of the on-screen keyboard.
// Keys are given in the system's key-code vocabulary (InputInjectorKeyCodes.h). Main thread only.
class KeyCapTranslator {
public:
    virtual ~KeyCapTranslator() = default;

    // The text of the key under the modifier state: none when the key gives no text (a key
    // without a character, a code outside the vocabulary); empty when no layout is known.
    virtual std::optional<std::string> textForKeyCode(std::uint16_t keyCode, std::uint32_t modifierState) const = 0;

    // Called after the layout in use or its group changed.
    void setChangeHandler(std::function<void()> handler) { m_changeHandler = std::move(handler); }

protected:
    void layoutDidChange() const
    {
        if (m_changeHandler)
            m_changeHandler();
    }

private:
    std::function<void()> m_changeHandler;
};

} // namespace platform
