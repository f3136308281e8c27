#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// Code page 1252 (Western European), the code page of RTF's "\ansicpg1252": bytes 0x80..0x9F map
// to the table below (0 where the code page has no character), every other byte to the Unicode
// character of the same number.
inline constexpr char16_t kCodePage1252High[32] = {
    0x20AC,
    0,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0,
    0x017D,
    0,
    0,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0,
    0x017E,
    0x0178,
};

// The character of a byte; U+FFFD for the five bytes without one.
inline char16_t characterForCodePage1252Byte(std::uint8_t byte)
{
    if (byte < 0x80 || byte >= 0xA0)
        return byte;
    const char16_t c = kCodePage1252High[byte - 0x80];
    return c ? c : char16_t(0xFFFD);
}

// The byte of a character, none when code page 1252 has no byte for it.
inline std::optional<std::uint8_t> codePage1252ByteForCharacter(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<std::uint8_t>(c);
    for (int i = 0; i < 32; ++i)
        if (kCodePage1252High[i] == c)
            return static_cast<std::uint8_t>(0x80 + i);
    return std::nullopt;
}

} // namespace platform
