#pragma once

// The value of an attribute as an XML text writes it, found by a plain search: for texts whose other parts a test
// does not look at, so that they need not be parsed.

#include <string>
#include <string_view>

namespace testkit {

// The first non-empty value written as ` <name>="<value>"` in the text; empty when there is none.
inline std::string attributeText(std::string_view text, std::string_view name)
{
    const std::string opening = " " + std::string(name) + "=\"";
    for (std::size_t at = text.find(opening); at != std::string_view::npos; at = text.find(opening, at + 1)) {
        const std::size_t start = at + opening.size();
        const std::size_t end = text.find('"', start);
        if (end == std::string_view::npos)
            break;
        if (end > start)
            return std::string(text.substr(start, end - start));
    }
    return {};
}

} // namespace testkit
