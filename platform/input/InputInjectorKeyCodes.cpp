/*
 * Translates between the key-code vocabulary and X keysyms through one constant table. Both
 * functions scan the same pairs, one by key code and the other by keysym, and answer none when no
 * pair matches. There is no mutable state, so calls from several threads need no lock.
 */
#include "platform/input/InputInjectorKeyCodes.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <array>
#include <utility>

namespace platform {

namespace {

struct KeyPair {
    std::uint16_t keyCode;
    std::uint32_t keysym;
};

// Key codes and keysyms each occur once here, which makes the two lookups inverse to each other.
// Keep it so when adding a row: the scans stop at the first match, and a second row with the same
// code or keysym would never be reached in that direction. The order of rows is otherwise free.
constexpr std::array kKeys {
    // Letters, digits and punctuation of the main block.
    KeyPair {0, XK_a},
    KeyPair {1, XK_s},
    KeyPair {2, XK_d},
    KeyPair {3, XK_f},
    KeyPair {4, XK_h},
    KeyPair {5, XK_g},
    KeyPair {6, XK_z},
    KeyPair {7, XK_x},
    KeyPair {8, XK_c},
    KeyPair {9, XK_v},
    KeyPair {10, XK_section},
    KeyPair {11, XK_b},
    KeyPair {12, XK_q},
    KeyPair {13, XK_w},
    KeyPair {14, XK_e},
    KeyPair {15, XK_r},
    KeyPair {16, XK_y},
    KeyPair {17, XK_t},
    KeyPair {18, XK_1},
    KeyPair {19, XK_2},
    KeyPair {20, XK_3},
    KeyPair {21, XK_4},
    KeyPair {22, XK_6},
    KeyPair {23, XK_5},
    KeyPair {24, XK_equal},
    KeyPair {25, XK_9},
    KeyPair {26, XK_7},
    KeyPair {27, XK_minus},
    KeyPair {28, XK_8},
    KeyPair {29, XK_0},
    KeyPair {30, XK_bracketright},
    KeyPair {31, XK_o},
    KeyPair {32, XK_u},
    KeyPair {33, XK_bracketleft},
    KeyPair {34, XK_i},
    KeyPair {35, XK_p},
    KeyPair {36, XK_Return},
    KeyPair {37, XK_l},
    KeyPair {38, XK_j},
    KeyPair {39, XK_apostrophe},
    KeyPair {40, XK_k},
    KeyPair {41, XK_semicolon},
    KeyPair {42, XK_backslash},
    KeyPair {43, XK_comma},
    KeyPair {44, XK_slash},
    KeyPair {45, XK_n},
    KeyPair {46, XK_m},
    KeyPair {47, XK_period},
    KeyPair {48, XK_Tab},
    KeyPair {49, XK_space},
    KeyPair {50, XK_grave},
    KeyPair {51, XK_BackSpace},
    KeyPair {53, XK_Escape},
    // Modifiers: Command is Super, Option is Alt.
    KeyPair {54, XK_Super_R},
    KeyPair {55, XK_Super_L},
    KeyPair {56, XK_Shift_L},
    KeyPair {57, XK_Caps_Lock},
    KeyPair {58, XK_Alt_L},
    KeyPair {59, XK_Control_L},
    KeyPair {60, XK_Shift_R},
    KeyPair {61, XK_Alt_R},
    KeyPair {62, XK_Control_R},
    // Keypad.
    KeyPair {65, XK_KP_Decimal},
    KeyPair {67, XK_KP_Multiply},
    KeyPair {69, XK_KP_Add},
    KeyPair {71, XK_Num_Lock},
    KeyPair {75, XK_KP_Divide},
    KeyPair {76, XK_KP_Enter},
    KeyPair {78, XK_KP_Subtract},
    KeyPair {81, XK_KP_Equal},
    KeyPair {82, XK_KP_0},
    KeyPair {83, XK_KP_1},
    KeyPair {84, XK_KP_2},
    KeyPair {85, XK_KP_3},
    KeyPair {86, XK_KP_4},
    KeyPair {87, XK_KP_5},
    KeyPair {88, XK_KP_6},
    KeyPair {89, XK_KP_7},
    KeyPair {91, XK_KP_8},
    KeyPair {92, XK_KP_9},
    // Sound.
    KeyPair {72, XF86XK_AudioRaiseVolume},
    KeyPair {73, XF86XK_AudioLowerVolume},
    KeyPair {74, XF86XK_AudioMute},
    // Function keys.
    KeyPair {122, XK_F1},
    KeyPair {120, XK_F2},
    KeyPair {99, XK_F3},
    KeyPair {118, XK_F4},
    KeyPair {96, XK_F5},
    KeyPair {97, XK_F6},
    KeyPair {98, XK_F7},
    KeyPair {100, XK_F8},
    KeyPair {101, XK_F9},
    KeyPair {109, XK_F10},
    KeyPair {103, XK_F11},
    KeyPair {111, XK_F12},
    KeyPair {105, XK_F13},
    KeyPair {107, XK_F14},
    KeyPair {113, XK_F15},
    KeyPair {106, XK_F16},
    KeyPair {64, XK_F17},
    KeyPair {79, XK_F18},
    KeyPair {80, XK_F19},
    KeyPair {90, XK_F20},
    // Navigation.
    KeyPair {114, XK_Insert},
    KeyPair {115, XK_Home},
    KeyPair {116, XK_Prior},
    KeyPair {117, XK_Delete},
    KeyPair {119, XK_End},
    KeyPair {121, XK_Next},
    KeyPair {123, XK_Left},
    KeyPair {124, XK_Right},
    KeyPair {125, XK_Down},
    KeyPair {126, XK_Up},
};

} // namespace

// Code 116 gives XK_Prior, for instance, while 52 has no row and gives none.
std::optional<std::uint32_t> keysymForKeyCode(std::uint16_t keyCode)
{
    for (const KeyPair& pair : kKeys)
        if (pair.keyCode == keyCode)
            return pair.keysym;
    return std::nullopt;
}

// Key code 0 is a real answer (the "a" key), so callers must test whether the optional holds a
// value, not whether the value is nonzero.
std::optional<std::uint16_t> keyCodeForKeysym(std::uint32_t keysym)
{
    // The table has only lower-case letters, so capitals are folded first: XK_A (0x41) plus 0x20
    // becomes XK_a (0x61) and finds code 0. Other shifted symbols are not folded: XK_exclam gives
    // none although XK_1 is in the table.
    if (keysym >= XK_A && keysym <= XK_Z)
        keysym += XK_a - XK_A;
    for (const KeyPair& pair : kKeys)
        if (pair.keysym == keysym)
            return pair.keyCode;
    return std::nullopt;
}

} // namespace platform
