#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

// Attributes of an element, name to value, ordered by name.
using OXMAttrMap = std::map<std::string, std::string>;
// Attribute names with their defaults, in the order in which they are written.
using OXMAttrList = std::vector<std::pair<std::string, std::string>>;
// A rectangle ("x", "y", "width", "height") or a rotation centre ("CenterX", "CenterY") in numbers.
using OXMNumberMap = std::map<std::string, double>;

// The value of the key; empty text when the map lacks it. The map is never changed (no key is added).
inline std::string OXMAttrValue(const OXMAttrMap& map, const std::string& key)
{
    const auto found = map.find(key);
    return found == map.end() ? std::string() : found->second;
}
