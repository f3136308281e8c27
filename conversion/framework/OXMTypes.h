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
