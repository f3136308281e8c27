#pragma once

// The property the fuzz targets check on every native tree an import builds: each number of its elements
// (coordinates, sizes, stroke widths, point lists, the angle of "rotate(...)") is finite. A number that is
// not aborts the run.

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include <boost/property_tree/ptree.hpp>

#include "conversion/framework/OXMNumbers.h"

namespace fuzzcheck {

inline bool isNumericNativeAttribute(std::string_view name)
{
    for (const char* numeric :
        {"x", "y", "x1", "y1", "x2", "y2", "width", "height", "stroke-width", "points", "transform"}) {
        if (name == numeric) {
            return true;
        }
    }
    return false;
}

inline void abortUnlessFinite(std::string_view name, std::string_view value)
{
    if (const auto open = value.find('('); open != std::string_view::npos) {
        value = value.substr(open + 1, value.find(')', open) - open - 1);
    }
    for (;;) {
        const auto comma = value.find(',');
        if (!std::isfinite(OXMReadNumberLenient(value.substr(0, comma)))) {
            std::cerr << "native attribute " << name << " is not finite: " << value << '\n';
            std::abort();
        }
        if (comma == std::string_view::npos) {
            return;
        }
        value.remove_prefix(comma + 1);
    }
}

inline void abortOnNonFiniteNativeNumber(const boost::property_tree::ptree& node)
{
    for (const auto& [name, child] : node) {
        if (name != "<xmlattr>") {
            abortOnNonFiniteNativeNumber(child);
            continue;
        }
        for (const auto& [attribute, value] : child) {
            if (isNumericNativeAttribute(attribute)) {
                abortUnlessFinite(attribute, value.data());
            }
        }
    }
}

} // namespace fuzzcheck
