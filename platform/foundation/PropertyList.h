#pragma once

#include "platform/foundation/Bytes.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <span>

namespace platform {

enum class PropertyListFormat { Binary, XML };

// Writes and reads property lists: binary ("bplist00", format 1.0) and XML (version 1.0).
//
// Every value kind except null can be written; integers stay integers and reals stay reals
// (3.0 reads back as a real). The binary form keeps every value exactly, dates included. The XML
// form keeps everything exactly except dates, which it holds in whole seconds (rounded down).
// Reading detects the format, refuses anything malformed with an Error (never crashes) and
// refuses nesting deeper than `kMaxDepth`. Numbers never depend on the process locale.
class PropertyList {
public:
    static constexpr int kMaxDepth = 512;

    // Failures are reported in this domain with one of these codes.
    static constexpr const char* kErrorDomain = "PropertyList";
    enum ErrorCode : long { CannotWrite = 1, CannotRead = 2 };

    // The serialised form of `value`; none (and `*error` set) when the value holds a null, a
    // string that is not UTF-8, or nests deeper than `kMaxDepth`.
    static std::optional<Bytes> dataFromPropertyList(const Value& value, PropertyListFormat format, Error* error);

    // The value held by `data` in either format; `*format`, when given, tells which one it was.
    static std::optional<Value> propertyListFromData(
        std::span<const std::uint8_t> data, Error* error, PropertyListFormat* format = nullptr);
};

} // namespace platform
