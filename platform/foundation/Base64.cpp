#include "platform/foundation/Base64.h"

#include <array>

namespace platform {

namespace {

constexpr char base64table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";

constexpr std::array<std::int8_t, 256> decodingTable()
{
    std::array<std::int8_t, 256> table {};
    table.fill(-1);
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(base64table[i])] = static_cast<std::int8_t>(i);
    return table;
}

} // namespace

std::string stringByBase64Encode(std::span<const std::uint8_t> data)
{
    std::string text;
    text.reserve((data.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < data.size(); i += 3) {
        const std::size_t left = data.size() - i;
        const std::uint32_t group = (std::uint32_t(data[i]) << 16) | (left > 1 ? std::uint32_t(data[i + 1]) << 8 : 0) |
            (left > 2 ? std::uint32_t(data[i + 2]) : 0);
        text.push_back(base64table[(group >> 18) & 0x3F]);
        text.push_back(base64table[(group >> 12) & 0x3F]);
        text.push_back(left > 1 ? base64table[(group >> 6) & 0x3F] : '=');
        text.push_back(left > 2 ? base64table[group & 0x3F] : '=');
    }
    return text;
}

std::optional<Bytes> dataWithBase64String(std::string_view text)
{
    static constexpr auto table = decodingTable();
    if (text.empty() || text.size() % 4 != 0)
        return std::nullopt;
    std::size_t fill = 0;
    if (text.back() == '=')
        fill = text[text.size() - 2] == '=' ? 2 : 1;
    Bytes data;
    data.reserve(text.size() / 4 * 3);
    const std::size_t digits = text.size() - fill;
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::int8_t sextet = 0;
        if (i < digits) {
            sextet = table[static_cast<unsigned char>(text[i])];
            if (sextet < 0)
                return std::nullopt; // outside the alphabet, a misplaced "=" or not ASCII
        }
        group = (group << 6) | static_cast<std::uint32_t>(sextet);
        if (i % 4 == 3) {
            data.push_back(static_cast<std::uint8_t>(group >> 16));
            data.push_back(static_cast<std::uint8_t>(group >> 8));
            data.push_back(static_cast<std::uint8_t>(group));
            group = 0;
        }
    }
    data.resize(data.size() - fill);
    return data;
}

} // namespace platform
