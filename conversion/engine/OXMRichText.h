#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "conversion/engine/COXMTools.h"
#include "platform/foundation/Bytes.h"
#include "platform/graphics/Color.h"

// Text runs ("CDATA", "fill", "fontFamily", "fontSize", "fontStyle", "fontWeight", "textDecoration") and
// the rich text of native text elements (RTF, Base64-encoded) move into each other through a list of
// stretches of equal attributes. The RTF form itself is the platform text system's business and reaches
// these steps through OXMRTFCodec; OXMPlatformRTFCodec is the platform text system's.

struct OXMRichTextFont {
    std::string family;
    double pointSize = 0;
    bool bold = false;
    bool italic = false;

    friend bool operator==(const OXMRichTextFont&, const OXMRichTextFont&) = default;
};

// A stretch of text whose characters share their attributes; a stretch without colour or font has the
// text system's defaults (black, the standard font).
struct OXMRichTextRun {
    std::string text; // UTF-8
    std::optional<platform::Color> foregroundColor;
    std::optional<OXMRichTextFont> font;
    bool underline = false;
};
using OXMRichText = std::vector<OXMRichTextRun>;

// Writes rich text as an RTF document and reads one back (none when the bytes are not RTF).
struct OXMRTFCodec {
    // Takes the text over, so that it can let each stretch go once it is written.
    std::function<std::optional<platform::Bytes>(OXMRichText)> write;
    std::function<std::optional<OXMRichText>(std::span<const std::uint8_t>)> read;

    bool isAvailable() const { return write && read; }
};

// The RTF reader and writer of the platform graphics layer.
OXMRTFCodec OXMPlatformRTFCodec();

// The user's standard font at the size (the default size for 0 or less).
OXMRichTextFont OXMStandardFont(double pointSize);

// One stretch per non-empty run: black for "fill" "none", else the "#RRGGBB" colour (a colour text of
// another form drops colour, font and underline); the standard font at "fontSize", of the family
// "fontFamily" when that exists, italic for "fontStyle" "italic", bold for "fontWeight" "bold"; underlined
// for "textDecoration" "underline".
// The runs' text is taken over.
OXMRichText OXMRichTextFromTextRuns(OXMTextRunList runs);

// Text runs in text order: neighbouring stretches of equal attributes become one; carriage returns become
// line feeds; a stretch is cut at its first line feed into the part before, a line-break run ("\n") and
// the part after.
OXMTextRunList OXMTextRunsFromRichText(const OXMRichText& text);

// The whole road: runs to Base64 RTF (empty text without codec or when writing fails), and back (an empty
// list without codec, for text that is not Base64 RTF, or for empty rich text). Rich text whose RTF would be
// longer than the application reads (platform::kMaximumRTFSize) gives an empty text too: one whose characters
// alone are longer at once, before anything is written.
std::string OXMBase64RichTextFromTextRuns(OXMTextRunList runs, const OXMRTFCodec& codec);
OXMTextRunList OXMTextRunsFromBase64RichText(const std::string& base64, const OXMRTFCodec& codec);
