/*
 * Writes a Value as text, so that a failed GoogleTest comparison shows the contents. GoogleTest
 * finds PrintTo through the namespace of its argument, so the functions have to stand in platform.
 * Arrays and dictionaries print their items by calling it again.
 */
#pragma once

// Prints values readably in test failure messages.

#include "platform/foundation/Base64.h"
#include "platform/foundation/Numbers.h"
#include "platform/foundation/Value.h"

#include <optional>
#include <ostream>

namespace platform {

inline void PrintTo(const Value& value, std::ostream* out)
{
    // The kind is settled before an accessor is called, so the result dereferenced in that branch
    // is there.
    switch (value.type()) {
    case Value::Type::Null: *out << "null"; break;
    case Value::Type::Bool: *out << (*value.asBool() ? "true" : "false"); break;
    case Value::Type::Integer: *out << *value.asInteger(); break;
    // An integer 7 and a real 7.0 are unequal; without the mark both sides of a failed comparison
    // could look the same.
    case Value::Type::Real: *out << formatShortest(*value.asReal()) << "(real)"; break;
    case Value::Type::String: *out << '"' << *value.asString() << '"'; break;
    case Value::Type::Data: *out << "<" << stringByBase64Encode(*value.asData()) << ">"; break;
    case Value::Type::Date:
        *out << "date(" << formatShortest(value.asDate()->timeIntervalSinceReferenceDate) << ")";
        break;
    case Value::Type::Array: {
        *out << "[";
        // Empty before the first item and a comma after it, so that 1 and "two" print as [1,
        // "two"].
        const char* separator = "";
        for (const Value& item : *value.asArray()) {
            *out << separator;
            PrintTo(item, out);
            separator = ", ";
        }
        *out << "]";
        break;
    }
    case Value::Type::Dictionary: {
        *out << "{";
        const char* separator = "";
        for (const auto& [key, item] : *value.asDictionary()) {
            *out << separator << '"' << key << "\": ";
            PrintTo(item, out);
            separator = ", ";
        }
        *out << "}";
        break;
    }
    }
}

inline void PrintTo(const std::optional<Value>& value, std::ostream* out)
{
    // A missing value prints differently from a Value of kind Null, which prints as null.
    if (value)
        PrintTo(*value, out);
    else
        *out << "(none)";
}

} // namespace platform
