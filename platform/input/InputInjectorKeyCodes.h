#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// The system's key-code vocabulary (virtual key codes of a US keyboard as the application's parts
// name them: 0 "a", 36 Return, 51 Delete, 53 Escape, 115 Home, 116 Page Up, 119 End, 121 Page
// Down, 123 to 126 the arrows, ...) and the X keysyms that stand for them.

// The keysym of a key code; none for codes without a counterpart (the Fn key, unassigned codes).
std::optional<std::uint32_t> keysymForKeyCode(std::uint16_t keyCode);
// The key code of a keysym; letters in either case give the letter's key; none for keysyms outside
// the vocabulary.
std::optional<std::uint16_t> keyCodeForKeysym(std::uint32_t keysym);

} // namespace platform
