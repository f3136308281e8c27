#pragma once

#include "platform/foundation/Bytes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Base64 of the standard alphabet ("A"-"Z", "a"-"z", "0"-"9", "+", "/") with "=" filling the
// last group of four characters, no line breaks.

// The text of `data`: "abc" gives "YWJj", "ab" gives "YWI="; empty data gives an empty text.
std::string stringByBase64Encode(std::span<const std::uint8_t> data);

// The bytes of a Base64 text; none for an empty text, a text that is not plain ASCII, a length
// that is not a multiple of four, a character outside the alphabet, or "=" anywhere but in the
// last one or two places.
std::optional<Bytes> dataWithBase64String(std::string_view text);

// The bytes of a Base64 text, decoded where they are read, so that a long text is read without a decoded copy
// of the whole. The text is checked whole when the view is made and must outlive it.
class Base64Bytes {
public:
    // None where dataWithBase64String gives none.
    static std::optional<Base64Bytes> of(std::string_view text);

    std::size_t size() const { return m_size; }
    // The byte at `index` (below size()).
    std::uint8_t operator[](std::size_t index) const
    {
        const std::size_t group = index / 3;
        if (group != m_group)
            decodeGroup(group);
        return m_bytes[index % 3];
    }

private:
    Base64Bytes(std::string_view text, std::size_t size) : m_text(text), m_size(size) {}
    void decodeGroup(std::size_t group) const;

    std::string_view m_text;
    std::size_t m_size = 0;
    // The last group of four characters decoded, as reading goes mostly forward.
    mutable std::size_t m_group = static_cast<std::size_t>(-1);
    mutable std::uint8_t m_bytes[3] = {};
};

} // namespace platform
