#pragma once

// The numbers written in a text, for comparing two texts whose numbers may differ a little: a sign, digits with a
// decimal point anywhere among or before them, and an exponent ("e" in lower case only: fold the case first).
// Each is taken at the leftmost place it starts, as long as it goes, and the scan goes on after it.

#include <string>
#include <string_view>
#include <vector>

namespace testkit {

struct NumbersInText {
    std::string text; // the text with each number replaced by "#"
    std::vector<std::string> numbers; // the numbers as written, in order
};

inline NumbersInText splitNumbers(std::string_view text)
{
    const auto isDigit = [&](std::size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    const auto afterDigits = [&](std::size_t at) {
        while (isDigit(at))
            ++at;
        return at;
    };
    const auto isSign = [&](std::size_t at) { return at < text.size() && (text[at] == '-' || text[at] == '+'); };
    NumbersInText split;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t mantissa = isSign(at) ? at + 1 : at;
        std::size_t end = mantissa;
        if (isDigit(mantissa)) {
            end = afterDigits(mantissa);
            if (end < text.size() && text[end] == '.')
                end = afterDigits(end + 1);
        } else if (mantissa < text.size() && text[mantissa] == '.' && isDigit(mantissa + 1)) {
            end = afterDigits(mantissa + 1);
        } else {
            split.text += text[at++];
            continue;
        }
        if (end < text.size() && text[end] == 'e') {
            const std::size_t exponent = isSign(end + 1) ? end + 2 : end + 1;
            if (isDigit(exponent))
                end = afterDigits(exponent);
        }
        split.numbers.emplace_back(text.substr(at, end - at));
        split.text += '#';
        at = end;
    }
    return split;
}

} // namespace testkit
