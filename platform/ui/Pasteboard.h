#pragma once

// The general pasteboard over the system clipboard. Types are the application's names: the
// private object type ("ZAM500_OBJECT_DATA", carried under its own name), TIFF pictures (PNG also
// read), RTF and plain text. Declaring types replaces the clipboard's contents; the data of the
// declared types then follow one by one. Main thread only, with a Qt application.

#include "platform/foundation/Bytes.h"
#include "platform/graphics/Image.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {

inline constexpr const char* kPasteboardTypeTIFF = "image/tiff";
inline constexpr const char* kPasteboardTypePNG = "image/png";
inline constexpr const char* kPasteboardTypeRTF = "text/rtf";
inline constexpr const char* kPasteboardTypeString = "text/plain";

class Pasteboard {
public:
    static Pasteboard& generalPasteboard();

    // Empties the clipboard and keeps the types for the data that follow; an empty list leaves it
    // empty.
    void declareTypes(const std::vector<std::string>& types);
    // The data of a declared type; NO for a type that was not declared.
    bool setData(const std::string& type, const Bytes& data);
    bool setString(const std::string& text);

    // The types the clipboard offers (RTF also under its other common names).
    std::vector<std::string> types() const;
    bool hasType(const std::string& type) const;
    std::optional<Bytes> dataForType(const std::string& type) const;
    std::optional<std::string> string() const;
    // A picture of the clipboard: TIFF or PNG data, or a picture Qt offers; none otherwise.
    std::optional<Image> image() const;
    bool canMakeImage() const { return image().has_value(); }

    // The TIFF data of a picture (empty when it cannot be written).
    static Bytes TIFFRepresentation(const Image& image);

private:
    std::vector<std::string> m_declared;
};

} // namespace platform
