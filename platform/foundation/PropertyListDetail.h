#pragma once

// Internal pieces of PropertyList: one reader and writer per format.

#include "platform/foundation/PropertyList.h"

namespace platform::detail {

bool isBinaryPropertyList(std::span<const std::uint8_t> data);
std::optional<Bytes> writeBinaryPropertyList(const Value& value, Error* error);
std::optional<Value> readBinaryPropertyList(std::span<const std::uint8_t> data, Error* error);

std::optional<Bytes> writeXMLPropertyList(const Value& value, Error* error);
std::optional<Value> readXMLPropertyList(std::span<const std::uint8_t> data, Error* error);

} // namespace platform::detail
