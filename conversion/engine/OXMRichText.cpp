#include "conversion/engine/OXMRichText.h"

#include <charconv>

#include <QFontDatabase>

#include "conversion/framework/OXMNumbers.h"
#include "platform/foundation/Base64.h"

using platform::Color;

namespace {

constexpr double kDefaultFontSize = 12.0;

std::string valueOf(const OXMTextRun& run, const char* key)
{
    const auto found = run.find(key);
    return found == run.end() ? std::string() : found->second;
}

// "%.2f" without the process locale.
std::string twoDecimals(double value)
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return error == std::errc() ? std::string(buffer, end) : std::string("0.00");
}

bool sameAttributes(const OXMRichTextRun& a, const OXMRichTextRun& b)
{
    return a.foregroundColor == b.foregroundColor && a.font == b.font && a.underline == b.underline;
}

OXMTextRun runWithText(const std::string& text, const std::string& fill, const OXMRichTextFont& font)
{
    return {{"CDATA", text},
            {"fill", fill},
            {"fontFamily", font.family},
            {"fontSize", twoDecimals(font.pointSize)},
            {"fontStyle", font.italic ? "italic" : "normal"},
            {"fontWeight", font.bold ? "bold" : "normal"}};
}

} // namespace

OXMRichTextFont OXMStandardFont(double pointSize)
{
    const QFont standard = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    OXMRichTextFont font;
    font.family = standard.family().toStdString();
    const double defaultSize = standard.pointSizeF() > 0 ? standard.pointSizeF() : kDefaultFontSize;
    font.pointSize = pointSize > 0 ? pointSize : defaultSize;
    return font;
}

OXMRichText OXMRichTextFromTextRuns(const OXMTextRunList& runs)
{
    OXMRichText text;
    for (const OXMTextRun& run : runs) {
        if (run.empty()) {
            continue;
        }
        OXMRichTextRun stretch;
        stretch.text = valueOf(run, "CDATA");
        const std::string fill = valueOf(run, "fill");
        stretch.foregroundColor = fill == "none" ? std::optional<Color>(Color::blackColor())
                                                 : Color::colorWithRGBAlpha(fill, std::string_view("1.00"));
        if (stretch.foregroundColor) {
            OXMRichTextFont font = OXMStandardFont(OXMReadNumberLenient(valueOf(run, "fontSize")));
            const std::string family = valueOf(run, "fontFamily");
            if (!family.empty() && QFontDatabase::hasFamily(QString::fromStdString(family))) {
                font.family = family;
            }
            font.italic = valueOf(run, "fontStyle") == "italic";
            font.bold = valueOf(run, "fontWeight") == "bold";
            stretch.font = font;
            stretch.underline = valueOf(run, "textDecoration") == "underline";
        }
        text.push_back(std::move(stretch));
    }
    return text;
}

OXMTextRunList OXMTextRunsFromRichText(const OXMRichText& text)
{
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
        for (char& c : characters) {
            if (c == '\r') {
                c = '\n';
            }
        }
        const auto addPiece = [&](const std::string& piece) {
            OXMTextRun run = runWithText(piece, fill, font);
            if (piece != "\n" && stretch.underline) {
                run["textDecoration"] = "underline";
            }
            runs.push_back(std::move(run));
        };
        const auto lineFeed = characters.find('\n');
        if (characters == "\n" || lineFeed == std::string::npos) {
            addPiece(characters);
            continue;
        }
        addPiece(characters.substr(0, lineFeed));
        addPiece("\n");
        addPiece(characters.substr(lineFeed + 1));
    }
    return runs;
}

std::string OXMBase64RichTextFromTextRuns(const OXMTextRunList& runs, const OXMRTFCodec& codec)
{
    if (!codec.isAvailable()) {
        return {};
    }
    const std::optional<platform::Bytes> rtf = codec.write(OXMRichTextFromTextRuns(runs));
    return rtf ? platform::stringByBase64Encode(*rtf) : std::string();
}

OXMTextRunList OXMTextRunsFromBase64RichText(const std::string& base64, const OXMRTFCodec& codec)
{
    if (!codec.isAvailable()) {
        return {};
    }
    const std::optional<platform::Bytes> bytes = platform::dataWithBase64String(base64);
    if (!bytes) {
        return {};
    }
    const std::optional<OXMRichText> text = codec.read(*bytes);
    return text ? OXMTextRunsFromRichText(*text) : OXMTextRunList();
}
