#pragma once

// Whether a text has a fixed shape (a date, a UUID, a generated file name): what a regular expression of fixed
// length would check, without one.

#include <algorithm>
#include <string_view>

namespace testkit {

// The text is as long as the shape; where the shape holds the placeholder the text's character fits, elsewhere
// it is the shape's own.
template <typename Fits>
bool hasShape(std::string_view text, std::string_view shape, char placeholder, Fits fits)
{
    return std::equal(text.begin(), text.end(), shape.begin(), shape.end(),
        [&](char written, char wanted) { return wanted == placeholder ? fits(written) : written == wanted; });
}

inline bool isDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}
inline bool isUpperHexDigit(char c)
{
    return isDecimalDigit(c) || (c >= 'A' && c <= 'F');
}
inline bool isLetterOrDigit(char c)
{
    return isDecimalDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace testkit
