#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Text helpers shared by the readers and writers of every format: attribute values stay texts, and these
// functions move them between the spellings of the formats. Comparisons are byte-wise.

// Splits at every occurrence of the whole separator; always one item more than there are separators.
// An empty separator gives the whole text as the only item.
std::vector<std::string> splitWithSeparator(const std::string& text, const std::string& separator);
std::vector<std::wstring> splitWithSeparator(const std::wstring& text, const std::wstring& separator);

// Point list to the native form: every space becomes ",", then one trailing "," is dropped.
std::string convertPointForZAM(const std::string& text);
// Joins the items with ",".
std::string convertPointForZAM(const std::vector<std::string>& items);

// Flat list of coordinate texts. With "," the text is split at ","; otherwise it is split at the separator
// and only pieces of exactly two comma-separated values contribute.
std::vector<std::string> convertPointList(const std::string& text, const std::string& separator);

// Drops the suffix's length from the end when the text's last character is one of the suffix's characters
// (only the last character is tested). Raises std::out_of_range when that character qualifies but the text
// is shorter than the suffix.
std::string eraseSuffixString(const std::string& text, const std::string& suffix);

// Drops the prefix's length from the front (all of the text when it is shorter) when the text's first
// character is one of the prefix's characters (only the first character is tested).
std::string erasePrefixString(const std::string& text, const std::string& prefix);

// Lower-case hexadecimal with at least two digits; negative values as 32-bit two's complement.
std::string convertHexValue(std::int32_t value);

// "#AARRGGBB" to "#RRGGBB": drops the second and third characters. std::out_of_range on empty text.
std::string convertRGBColor(const std::string& color);

// The alpha digits of "#AARRGGBB" divided by 255 as decimal text. std::out_of_range on empty text.
std::string convertAlphaColor(const std::string& color);

// "#RRGGBB" plus an opacity from 0 to 1 to "#aaRRGGBB". std::invalid_argument when the opacity is no number.
std::string convertARGBColor(const std::string& color, const std::string& opacity);

// Snaps a font size to the nearest native size (ties keep the smaller one) as decimal text.
std::string convertFontSizeToZAM(const std::string& size);

// A copy of the text, for log records.
std::string convertBoostLogString(const std::string& text);

// Appends the UTF-8 bytes of a code point.
void OXMAppendUTF8(std::string& out, std::uint32_t code);

// The white space of XML (space, tab, line feed, carriage return).
inline bool OXMIsXMLSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Appends the character data of escaped XML text: the five predefined entities and character references
// decoded. False (with what was decoded so far appended) when it holds a reference that is not well formed.
bool OXMDecodeXMLText(std::string_view text, std::string& decoded);
