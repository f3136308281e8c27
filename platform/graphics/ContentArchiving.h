#pragma once

#include "platform/foundation/KeyedArchiver.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/GraphicsArchiving.h"
#include "platform/graphics/Image.h"

// Keyed-archive codecs of the contents of drawing objects: rich text, pictures, sizes and
// rectangles. A picture is kept as PNG bytes with its size in points; rich text as its characters
// with one entry per run (lengths in UTF-16 units, font, optional colour, underline, alignment),
// so sizes and colours come back exactly. An optional value archives none as no object.

namespace platform {

template <>
struct ArchiveCodec<Size> {
    static constexpr const char* className = "Size";
    static Value::Dictionary encode(const Size& size);
    static std::optional<Size> decode(const Value::Dictionary& fields, Error* error);
};

template <>
struct ArchiveCodec<Rect> {
    static constexpr const char* className = "Rect";
    static Value::Dictionary encode(const Rect& rect);
    static std::optional<Rect> decode(const Value::Dictionary& fields, Error* error);
};

// A picture without a bitmap cannot be archived: its PNG data are empty and decoding refuses it.
template <>
struct ArchiveCodec<Image> {
    static constexpr const char* className = "Image";
    static Value::Dictionary encode(const Image& image);
    static std::optional<Image> decode(const Value::Dictionary& fields, Error* error);
};

template <>
struct ArchiveCodec<AttributedString> {
    static constexpr const char* className = "AttributedString";
    static Value::Dictionary encode(const AttributedString& text);
    static std::optional<AttributedString> decode(const Value::Dictionary& fields, Error* error);
};

} // namespace platform
