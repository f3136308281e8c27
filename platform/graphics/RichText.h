#pragma once

#include "platform/foundation/Bytes.h"
#include "platform/graphics/AttributedString.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Rich text as RTF documents, read and written by our own code (no GUI needed, any thread).
//
// The writer produces RTF that common RTF readers open: "\rtf1\ansi\ansicpg1252" with a font table
// (family names, "\fcharset0"), a colour table, "\pard" with "\ql", "\qc", "\qr" or "\qj" where a
// paragraph is aligned, and per run "\f", "\fs" (half points), "\cf", "\b", "\i", "\ul"/"\ulnone";
// paragraph breaks are "\par", tabs "\tab"; characters outside ASCII are "\'hh" (code page 1252)
// or "\uN" under "\uc0".
//
// The reader reads that and what the platform's own text system writes: font and colour tables,
// the character and paragraph controls above, "\plain", "\pard", "\'hh" in code page 1252 (also
// raw 8-bit bytes), "\uN" with "\uc", "\line", "\tab", the quote and dash symbols, a backslash
// before a line break as a paragraph break, and "\bin". Destinations marked "\*" and the known
// non-text destinations (style sheet, info, pictures, headers, list tables, ...) are skipped;
// other unknown control words are ignored. Font names written as PostScript names with a style
// suffix ("Helvetica-Bold") give the family and traits; any other name is kept as the family,
// installed or not. The reader never reads outside its input, limits group nesting and never
// produces more text than its input holds; what does not start as an RTF document, or nests too
// deeply, gives none.

namespace platform {

// The longest RTF document the reader reads; the writers refuse to make longer ones where a reader must take
// them back.
inline constexpr std::size_t kMaximumRTFSize = std::size_t {64} << 20;

// The RTF document of the text (no document attributes).
Bytes RTFFromAttributedString(const AttributedString& text);

// The text of an RTF document; none when the bytes are not RTF this reader can read.
std::optional<AttributedString> attributedStringWithRTF(std::span<const std::uint8_t> rtf);

// The RTF document of the text in Base64, as native text elements and the conversion core keep it.
std::string base64RTFFromAttributedString(const AttributedString& text);
// The text of Base64 RTF; none when the text is not Base64 or does not decode to RTF.
std::optional<AttributedString> attributedStringWithBase64RTF(std::string_view base64);

} // namespace platform
