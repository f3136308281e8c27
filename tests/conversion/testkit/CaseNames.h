#pragma once

// Readable names of the cases of parameterised tests (the fourth argument of INSTANTIATE_TEST_SUITE_P):
//   [](const auto& info) { return testkit::caseName(info.index, info.param.color, info.param.opacity); }
// gives "c01_FFFF00_0point5". The position keeps names unique; texts and numbers (written without regard
// to the locale) follow, every character that a test name may not hold spelled out or turned into "_".
// Header only, so that every test program can use it.

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace testkit {

namespace detail {

inline void appendCasePiece(std::string& name, std::string_view piece)
{
    name += '_';
    for (const char c : piece) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            name += c;
        else if (c == '-')
            name += "minus";
        else if (c == '.')
            name += "point";
        else if (name.back() != '_')
            name += '_';
    }
}

template <typename Piece>
void appendCasePiece(std::string& name, const Piece& piece)
{
    if constexpr (std::is_arithmetic_v<Piece>) {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, piece);
        appendCasePiece(name, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
    } else {
        appendCasePiece(name, std::string_view(piece));
    }
}

} // namespace detail

template <typename... Pieces>
std::string caseName(std::size_t index, const Pieces&... pieces)
{
    std::string name = index < 10 ? "c0" + std::to_string(index) : "c" + std::to_string(index);
    (detail::appendCasePiece(name, pieces), ...);
    while (name.back() == '_')
        name.pop_back();
    return name;
}

} // namespace testkit
