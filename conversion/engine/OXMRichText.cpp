/*
 * Carries text runs, which are maps from attribute name to text, to a Base64 RTF string and back,
 * with OXMRichText as the form in between. Outward, runs become stretches, the codec writes them
 * as RTF bytes, and these are Base64-encoded; the way back undoes the steps in reverse order. RTF
 * is handled only inside the two functions of the codec, so the conversions between runs and
 * stretches work without it. Nothing is kept between calls, and a step that fails ends the road
 * with an empty string or list.
 */
#include "conversion/engine/OXMRichText.h"

#include <charconv>

#include "conversion/framework/OXMNumbers.h"
#include "platform/foundation/Base64.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/RichText.h"

using platform::Color;

namespace {

// "%.2f" without the process locale.
std::string twoDecimals(double value)
{
    // There is room for 61 digits before the point and two after it; a longer number makes
    // to_chars fail and becomes "0.00". A size of 12 gives "12.00".
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return error == std::errc() ? std::string(buffer, end) : std::string("0.00");
}

// A missing colour or font equals only another missing one, so a stretch without colour is not
// joined to one that is explicitly black.
bool sameAttributes(const OXMRichTextRun& a, const OXMRichTextRun& b)
{
    return a.foregroundColor == b.foregroundColor && a.font == b.font && a.underline == b.underline;
}

// Leaves "textDecoration" out; the caller adds it for underlined text.
OXMTextRun runWithText(const std::string& text, const std::string& fill, const OXMRichTextFont& font)
{
    return {{"CDATA", text}, {"fill", fill}, {"fontFamily", font.family}, {"fontSize", twoDecimals(font.pointSize)},
        {"fontStyle", font.italic ? "italic" : "normal"}, {"fontWeight", font.bold ? "bold" : "normal"}};
}

} // namespace

OXMRTFCodec OXMPlatformRTFCodec()
{
    OXMRTFCodec codec;
    codec.write = [](OXMRichText text) -> std::optional<platform::Bytes> {
        platform::AttributedString attributed;
        for (OXMRichTextRun& stretch : text) {
            platform::StringAttributes attributes;
            // A stretch without a font is written in the standard font at its default size, which
            // is what size 0 asks for.
            const OXMRichTextFont font = stretch.font.value_or(OXMStandardFont(0));
            attributes.font = platform::Font {font.family, font.pointSize, font.bold, font.italic};
            attributes.foregroundColor = stretch.foregroundColor;
            attributes.underlineStyle = stretch.underline ? platform::UnderlineSingle : platform::UnderlineNone;
            attributed.appendString(std::string_view(stretch.text), attributes);
            // Its characters are in the attributed text now.
            std::string().swap(stretch.text);
        }
        text.clear();
        // RTF needs at least a byte for each character, so a text already over the limit is given
        // up before its RTF is built.
        if (attributed.length() > platform::kMaximumRTFSize) {
            return std::nullopt;
        }
        platform::Bytes rtf = platform::RTFFromAttributedString(attributed);
        // Control words and escapes make the RTF longer than its text, so the finished document is
        // measured again.
        if (rtf.size() > platform::kMaximumRTFSize) {
            return std::nullopt;
        }
        return rtf;
    };
    codec.read = [](std::span<const std::uint8_t> rtf) -> std::optional<OXMRichText> {
        const std::optional<platform::AttributedString> attributed = platform::attributedStringWithRTF(rtf);
        if (!attributed) {
            return std::nullopt;
        }
        OXMRichText text;
        attributed->enumerateRuns([&](const platform::TextRange& range, const platform::StringAttributes& attributes) {
            OXMRichTextRun stretch;
            // The range counts UTF-16 units of the QString, so the piece is cut there and turned
            // into UTF-8 afterwards. Byte offsets would drift: "é" is one unit but two bytes.
            stretch.text = attributed->qString()
                               .mid(static_cast<qsizetype>(range.location), static_cast<qsizetype>(range.length))
                               .toStdString();
            stretch.foregroundColor = attributes.foregroundColor;
            const platform::Font& font = attributes.font;
            stretch.font = OXMRichTextFont {font.family, font.pointSize, font.bold, font.italic};
            // Every underline style other than none becomes the one flag, so a double underline is
            // written again as a single one.
            stretch.underline = attributes.underlineStyle != platform::UnderlineNone;
            text.push_back(std::move(stretch));
        });
        return text;
    };
    return codec;
}

OXMRichTextFont OXMStandardFont(double pointSize)
{
    const platform::Font standard = platform::Font::userFontOfSize(pointSize);
    return OXMRichTextFont {standard.family, standard.pointSize, false, false};
}

OXMRichText OXMRichTextFromTextRuns(OXMTextRunList runs)
{
    OXMRichText text;
    text.reserve(runs.size());
    for (OXMTextRun& run : runs) {
        if (run.empty()) {
            continue;
        }
        OXMRichTextRun stretch;
        // A run that has attributes but no "CDATA" still gives a stretch, with empty text.
        if (const auto characters = run.find("CDATA"); characters != run.end()) {
            stretch.text = std::move(characters->second);
        }
        const std::string fill = OXMAttrValue(run, "fill");
        stretch.foregroundColor = fill == "none" ? std::optional<Color>(Color::blackColor())
                                                 : Color::colorWithRGBAlpha(fill, std::string_view("1.00"));
        // Without a colour the stretch keeps neither font nor underline, and the codec's writer
        // then falls back to its defaults.
        if (stretch.foregroundColor) {
            OXMRichTextFont font = OXMStandardFont(OXMReadNumberLenient(OXMAttrValue(run, "fontSize")));
            const std::string family = OXMAttrValue(run, "fontFamily");
            // A family that is not installed here is kept by name, so that a file read and
            // written again does not rename its fonts; drawing falls back to a present font.
            if (!family.empty()) {
                font.family = family;
            }
            font.italic = OXMAttrValue(run, "fontStyle") == "italic";
            font.bold = OXMAttrValue(run, "fontWeight") == "bold";
            stretch.font = font;
            stretch.underline = OXMAttrValue(run, "textDecoration") == "underline";
        }
        text.push_back(std::move(stretch));
    }
    return text;
}

OXMTextRunList OXMTextRunsFromRichText(const OXMRichText& text)
{
    // Merging comes before the cutting at line feeds, so that a stretch counts as a whole. Empty
    // stretches are skipped first and do not part their neighbours: red "ab", blue "", red "cd"
    // become one red "abcd".
    OXMRichText merged;
    for (const OXMRichTextRun& stretch : text) {
        if (stretch.text.empty()) {
            continue;
        }
        if (!merged.empty() && sameAttributes(merged.back(), stretch)) {
            merged.back().text += stretch.text;
        } else {
            merged.push_back(stretch);
        }
    }

    OXMTextRunList runs;
    for (const OXMRichTextRun& stretch : merged) {
        const std::string fill = stretch.foregroundColor ? stretch.foregroundColor->convertToRGB() : "#000000";
        const OXMRichTextFont font = stretch.font.value_or(OXMStandardFont(0));
        std::string characters = stretch.text;
        // Each carriage return is replaced by itself, so "\r\n" turns into two line feeds.
        for (char& c : characters) {
            if (c == '\r') {
                c = '\n';
            }
        }
        const auto addPiece = [&](const std::string& piece) {
            OXMTextRun run = runWithText(piece, fill, font);
            // A line-break run carries colour and font but no underline, even inside underlined
            // text.
            if (piece != "\n" && stretch.underline) {
                run["textDecoration"] = "underline";
            }
            runs.push_back(std::move(run));
        };
        const auto lineFeed = characters.find('\n');
        // A lone line feed stays a single run; cutting it would put an empty run on either side.
        if (characters == "\n" || lineFeed == std::string::npos) {
            addPiece(characters);
            continue;
        }
        // "a\nb\nc" gives "a", "\n" and "b\nc": the later line feed stays inside the last piece. A
        // line feed at the start or end leaves an empty piece there, as "\nb" gives "", "\n" and
        // "b".
        addPiece(characters.substr(0, lineFeed));
        addPiece("\n");
        addPiece(characters.substr(lineFeed + 1));
    }
    return runs;
}

std::string OXMBase64RichTextFromTextRuns(OXMTextRunList runs, const OXMRTFCodec& codec)
{
    if (!codec.isAvailable()) {
        return {};
    }
    // Every character takes at least one byte of RTF: a text longer than the limit is refused unwritten.
    std::size_t characters = 0;
    for (const OXMTextRun& run : runs) {
        const auto found = run.find("CDATA");
        characters += found == run.end() ? 0 : found->second.size();
    }
    if (characters > platform::kMaximumRTFSize) {
        return {};
    }
    // The runs can be given away here because the count above was their last use.
    const std::optional<platform::Bytes> rtf = codec.write(OXMRichTextFromTextRuns(std::move(runs)));
    return rtf ? platform::stringByBase64Encode(*rtf) : std::string();
}

OXMTextRunList OXMTextRunsFromBase64RichText(const std::string& base64, const OXMRTFCodec& codec)
{
    if (!codec.isAvailable()) {
        return {};
    }
    // Decoding and reading can each fail, and either failure gives the same empty list as a
    // document without text.
    const std::optional<platform::Bytes> bytes = platform::dataWithBase64String(base64);
    if (!bytes) {
        return {};
    }
    const std::optional<OXMRichText> text = codec.read(*bytes);
    return text ? OXMTextRunsFromRichText(*text) : OXMTextRunList();
}
