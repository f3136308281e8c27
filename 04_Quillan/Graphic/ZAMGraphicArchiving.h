#pragma once

// The values of property dictionaries that are keyed archives: colours, point lists and texts.
// Readers answer none when the value is not data or not an archive of the expected kind;
// an archive of no object reads as an empty inner optional.

#include "platform/foundation/Value.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace ZAMGraphicArchiving {

platform::Value archivedColor(const std::optional<platform::Color>& colour);
std::optional<std::optional<platform::Color>> unarchivedColor(const platform::Value& value);

platform::Value archivedPoints(const std::vector<platform::Point>& points);
platform::Value archivedOptionalPoints(const std::optional<std::vector<platform::Point>>& points);
std::optional<std::optional<std::vector<platform::Point>>> unarchivedOptionalPoints(const platform::Value& value);
// The point list; none also for the archive of no object.
std::optional<std::vector<platform::Point>> unarchivedPoints(const platform::Value& value);

platform::Value archivedText(const std::string& text);
std::optional<std::string> unarchivedText(const platform::Value& value);

// Entries of a dictionary read leniently: none when missing or of another kind.
std::optional<double> numberEntry(const platform::Value::Dictionary& dictionary, const char* key);
std::optional<bool> boolEntry(const platform::Value::Dictionary& dictionary, const char* key);
const std::string* stringEntry(const platform::Value::Dictionary& dictionary, const char* key);
const platform::Value* entry(const platform::Value::Dictionary& dictionary, const char* key);

} // namespace ZAMGraphicArchiving
