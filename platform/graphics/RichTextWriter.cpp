/*
 * Writes an attributed string as an RTF document in two passes over its runs. The first collects
 * the distinct fonts and colours, because their tables stand before the text and the text refers
 * to them by number. The second writes the characters, with control words only where a run or
 * paragraph differs from what was last set. All output goes through one small writer class, which
 * escapes characters and remembers whether a control word still needs a space before text.
 */
#include "platform/foundation/Base64.h"
#include "platform/graphics/RichText.h"
#include "platform/graphics/RichTextCodePage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace platform {

namespace {

// Writes RTF text: control words with their delimiters, escaped characters.
class RTFOutput {
public:
    // A control word such as "\b" or "\fs24"; a space follows it when text comes next.
    explicit RTFOutput(std::size_t expectedSize) { m_out.reserve(expectedSize); }

    void control(std::string_view word, std::optional<long> parameter = std::nullopt)
    {
        m_out.push_back('\\');
        append(word);
        if (parameter)
            append(std::to_string(*parameter));
        // The space is only owed at this point: "\b" before the letter "a" becomes "\b a", while
        // "\b" before "\fs24" needs none because the backslash ends the word.
        m_needsDelimiter = true;
    }

    // Writes the text unescaped and without an owed space, so after a control word it must begin
    // with something that ends the word, such as a brace, ";" or a line break.
    void raw(std::string_view text)
    {
        append(text);
        m_needsDelimiter = false;
    }

    // One UTF-16 code unit of text; `inTable` also escapes the ";" that ends a table entry.
    void character(char16_t c, bool inTable = false)
    {
        if (c == u'\n' || c == u'\r' || c == 0x2029) {
            control("par");
            // The line break ends the control word and is not text to a reader, so no space is
            // owed.
            raw("\n");
            return;
        }
        if (c == u'\t') {
            control("tab");
            return;
        }
        if (c == 0x2028) {
            control("line");
            return;
        }
        // In a table, ";" falls through to the hexadecimal form below and is written as "\'3b", so
        // it does not end the entry.
        if (c >= 0x20 && c < 0x7F && !(inTable && c == u';')) {
            // This holds for a space in the text as well: the first space ends the control word,
            // and the second is the character.
            if (m_needsDelimiter)
                m_out.push_back(' ');
            if (c == u'\\' || c == u'{' || c == u'}')
                m_out.push_back('\\');
            m_out.push_back(static_cast<std::uint8_t>(c));
            m_needsDelimiter = false;
            return;
        }
        if (const std::optional<std::uint8_t> byte = codePage1252ByteForCharacter(c); byte && c >= 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            append("\\'");
            m_out.push_back(static_cast<std::uint8_t>(kHex[*byte >> 4]));
            m_out.push_back(static_cast<std::uint8_t>(kHex[*byte & 0xF]));
            m_needsDelimiter = false;
            return;
        }
        // "\u" takes a signed 16-bit number; no fallback characters follow (\uc0 in the header).
        control("u", c > 0x7FFF ? static_cast<long>(c) - 0x10000 : static_cast<long>(c));
    }

    void text(const QString& text, bool inTable = false)
    {
        for (QChar c : text)
            character(c.unicode(), inTable);
    }

    // Moves the document out, so this is the last call on the object.
    Bytes take() { return std::move(m_out); }

private:
    void append(std::string_view text) { m_out.insert(m_out.end(), text.begin(), text.end()); }

    // The document is made in its final form: no second copy of a long text.
    Bytes m_out;
    bool m_needsDelimiter = false;
};

struct RGB {
    int red, green, blue;
    friend bool operator==(const RGB&, const RGB&) = default;
};

int component255(double value)
{
    // Halves round up: 0.5 gives 127.5 and so 128.
    return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

RGB rgbOf(const Color& color)
{
    const Color rgb = color.colorUsingRGB();
    // Colours are compared after rounding, so two that differ by less than a step can share a
    // table entry.
    return {component255(rgb.redComponent()), component255(rgb.greenComponent()), component255(rgb.blueComponent())};
}

const char* alignmentWord(TextAlignment alignment)
{
    switch (alignment) {
    case TextAlignment::Left: return "ql";
    case TextAlignment::Center: return "qc";
    case TextAlignment::Right: return "qr";
    case TextAlignment::Justified: return "qj";
    case TextAlignment::Natural: break;
    }
    return nullptr;
}

const char* underlineWord(int style)
{
    switch (style) {
    case UnderlineNone: return "ulnone";
    case UnderlineThick: return "ulth";
    case UnderlineDouble: return "uldb";
    default: return "ul";
    }
}

template <class T>
long indexOf(std::vector<T>& table, const T& item)
{
    // Adds an item it does not find. The first pass has added every font and colour, so the calls
    // made while writing text only look up and the written tables stay complete.
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i] == item)
            return static_cast<long>(i);
    table.push_back(item);
    return static_cast<long>(table.size() - 1);
}

} // namespace

Bytes RTFFromAttributedString(const AttributedString& text)
{
    // The standard family takes number 0, which "\deff0" in the header names.
    std::vector<std::string> fonts {Font::kStandardFamily};
    std::vector<RGB> colors;
    for (const AttributedString::Run& run : text.runs()) {
        indexOf(fonts, run.attributes.font.family);
        if (run.attributes.foregroundColor)
            indexOf(colors, rgbOf(*run.attributes.foregroundColor));
    }

    // One byte a character for plain text, and room for the tables and controls.
    RTFOutput out(text.length() + 4096);
    out.raw("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc0\n{\\fonttbl");
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        out.raw("{");
        out.control("f", static_cast<long>(i));
        out.control("fnil");
        out.control("fcharset", 0);
        out.text(QString::fromStdString(fonts[i]), true);
        out.raw(";}");
    }
    // The first ";" makes an empty entry 0, the default colour, so `colors[0]` is number 1 in the
    // file; hence the + 1 at "\cf" below.
    out.raw("}\n{\\colortbl;");
    for (const RGB& rgb : colors) {
        out.control("red", rgb.red);
        out.control("green", rgb.green);
        out.control("blue", rgb.blue);
        out.raw(";");
    }
    out.raw("}\n");

    // What the output has set so far; the first run sets everything.
    std::optional<StringAttributes> current;
    std::optional<ParagraphStyle> paragraph;
    const QString& characters = text.qString();
    for (const AttributedString::Run& run : text.runs()) {
        const StringAttributes& a = run.attributes;
        for (std::size_t i = run.range.location; i < run.range.end(); ++i) {
            const bool paragraphStart = i == 0 || characters.at(static_cast<qsizetype>(i - 1)) == u'\n' ||
                characters.at(static_cast<qsizetype>(i - 1)) == u'\r' ||
                characters.at(static_cast<qsizetype>(i - 1)) == QChar(0x2029);
            // An empty `paragraph` differs from any style, so the first paragraph always gets
            // "\pard". A style that changes inside a paragraph waits for the next paragraph start.
            if (paragraphStart && paragraph != a.paragraphStyle) {
                out.control("pard");
                if (const char* word = alignmentWord(a.paragraphStyle.alignment))
                    out.control(word);
                paragraph = a.paragraphStyle;
            }
            if (i == run.range.location) {
                // The first run always gets "\f", "\fs" and "\cf", but bold, italic and underline
                // only where they differ from default attributes.
                const StringAttributes before = current.value_or(StringAttributes {});
                if (!current || before.font.family != a.font.family)
                    out.control("f", indexOf(fonts, a.font.family));
                // 10.5 points become "\fs21". The lower bound gives at least "\fs1", since the
                // reader takes 0 as the default size.
                if (!current || before.font.pointSize != a.font.pointSize)
                    out.control("fs", std::lround(std::clamp(a.font.pointSize, 0.5, 16383.0) * 2.0));
                if (!current || before.foregroundColor != a.foregroundColor)
                    out.control("cf", a.foregroundColor ? indexOf(colors, rgbOf(*a.foregroundColor)) + 1 : 0);
                if (before.font.bold != a.font.bold)
                    a.font.bold ? out.control("b") : out.control("b", 0);
                if (before.font.italic != a.font.italic)
                    a.font.italic ? out.control("i") : out.control("i", 0);
                if (before.underlineStyle != a.underlineStyle)
                    out.control(underlineWord(a.underlineStyle));
                current = a;
            }
            out.character(characters.at(static_cast<qsizetype>(i)).unicode());
        }
    }
    out.raw("}");
    return out.take();
}

std::string base64RTFFromAttributedString(const AttributedString& text)
{
    return stringByBase64Encode(RTFFromAttributedString(text));
}

} // namespace platform
