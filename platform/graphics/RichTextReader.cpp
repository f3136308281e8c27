/*
 * Turns RTF bytes into an attributed string in one forward pass. The main loop takes a byte at a
 * time: braces push and pop a copy of the formatting state, a backslash leads to the control
 * handlers, and other bytes are text or table content, depending on the destination of the
 * innermost group. Fonts and colours are looked up when a character is added, so a table must be
 * read before the text that uses it. Characters with equal attributes gather in a pending string,
 * which joins the result when the attributes change and once more at the end.
 */
#include "platform/foundation/Base64.h"
#include "platform/foundation/NumberFormat.h"
#include "platform/graphics/RichText.h"
#include "platform/graphics/RichTextCodePage.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>
#include <vector>

namespace platform {

namespace {

// Limits that keep hostile input harmless: group nesting, input size, control-word lengths.
constexpr std::size_t kMaxNesting = 1000;
// Longer words are cut to this length but read to their end. The longest name in the word lists
// below has 18 letters, so a cut word never equals one of them.
constexpr std::size_t kMaxWordLength = 32;
// Ten digits make at most 9,999,999,999, which a long long holds; further digits are read past
// without counting.
constexpr std::size_t kMaxParameterDigits = 10;
constexpr int kMaxUnicodeSkip = 16;
// This is 32767 half points, the largest signed 16-bit number.
constexpr double kMaxFontSize = 16383.5;

// Decides what the bytes of a group mean. Nested groups inherit it, so whatever is inside a
// skipped group is skipped too.
enum class Destination { Text, FontTable, ColorTable, Skip };

// What a group carries and restores when it closes.
struct GroupState {
    Destination destination = Destination::Text;
    int font = -1; // -1: the default font (\deff)
    // Sizes are kept in half points as "\fs" gives them: 24 is 12 points.
    int halfPoints = 24;
    int color = 0;
    bool bold = false;
    bool italic = false;
    int underline = UnderlineNone;
    int unicodeSkip = 1;
    ParagraphStyle paragraph;
};

struct FontEntry {
    std::string family;
    bool bold = false;
    bool italic = false;
};

// "Helvetica-BoldOblique" is the family "Helvetica" with bold and italic; names without a known
// style suffix are families as they stand.
FontEntry fontEntryForName(std::string name)
{
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.pop_back();
    while (!name.empty() && name.front() == ' ')
        name.erase(name.begin());
    FontEntry entry {name};
    const std::size_t dash = name.rfind('-');
    if (dash == std::string::npos || dash == 0)
        return entry;
    // The view points into `name`, which must stay unchanged from here on.
    std::string_view style = std::string_view(name).substr(dash + 1);
    // "PSMT" has to come before "MT", or "BoldPSMT" would be left as "BoldPS". With "Arial-BoldMT"
    // the style becomes "Bold", which gives the family "Arial" in bold. The size test keeps a
    // style that is nothing but the suffix.
    for (std::string_view suffix : {"PSMT", "MT"})
        if (style.size() > suffix.size() && style.ends_with(suffix))
            style.remove_suffix(suffix.size());
    static const std::map<std::string_view, std::pair<bool, bool>> kStyles = {
        {"Regular", {false, false}},
        {"Roman", {false, false}},
        {"Book", {false, false}},
        {"Medium", {false, false}},
        {"Light", {false, false}},
        {"Bold", {true, false}},
        {"Italic", {false, true}},
        {"Oblique", {false, true}},
        {"BoldItalic", {true, true}},
        {"BoldOblique", {true, true}},
        {"LightItalic", {false, true}},
        {"MediumItalic", {false, true}},
    };
    const auto it = kStyles.find(style);
    // An unknown ending is part of the name, so the whole name, hyphen included, stays the family.
    if (it == kStyles.end())
        return entry;
    entry.family = name.substr(0, dash);
    entry.bold = it->second.first;
    entry.italic = it->second.second;
    return entry;
}

bool isLetter(std::uint8_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(std::uint8_t c)
{
    return c >= '0' && c <= '9';
}
bool isHexDigit(std::uint8_t c)
{
    return c < 0x80 &&
        checkWithFormat(std::string_view(reinterpret_cast<const char*>(&c), 1), "0123456789ABCDEFabcdef");
}

// Control words that stand for one character.
constexpr std::pair<std::string_view, char16_t> kCharacterWords[] = {
    {"par", u'\n'},
    {"sect", u'\n'},
    {"page", u'\n'},
    {"line", 0x2028},
    {"tab", u'\t'},
    {"emdash", 0x2014},
    {"endash", 0x2013},
    {"emspace", 0x2003},
    {"enspace", 0x2002},
    {"bullet", 0x2022},
    {"lquote", 0x2018},
    {"rquote", 0x2019},
    {"ldblquote", 0x201C},
    {"rdblquote", 0x201D},
};

bool isSkippedDestination(std::string_view word)
{
    static constexpr std::array<std::string_view, 31> kWords = {
        "stylesheet",
        "info",
        "pict",
        "header",
        "headerl",
        "headerr",
        "headerf",
        "footer",
        "footerl",
        "footerr",
        "footerf",
        "footnote",
        "listtable",
        "listoverridetable",
        "revtbl",
        "rsidtbl",
        "generator",
        "xmlnstbl",
        "filetbl",
        "themedata",
        "colorschememapping",
        "latentstyles",
        "datastore",
        "object",
        "fldinst",
        "nonshppict",
        "annotation",
        "atnid",
        "private",
        "bkmkstart",
        "bkmkend",
    };
    return std::find(kWords.begin(), kWords.end(), word) != kWords.end();
}

// Reads bytes in place (std::span) or decoded as they are read (Base64Bytes).
template <class Input>
class RTFReader {
public:
    explicit RTFReader(const Input& input) : m_in(input) {}

    // Call it once for each reader: the result is moved out at the end.
    std::optional<AttributedString> read()
    {
        if (m_in.size() > kMaximumRTFSize)
            return std::nullopt;
        while (m_pos < m_in.size() &&
            (m_in[m_pos] == ' ' || m_in[m_pos] == '\r' || m_in[m_pos] == '\n' || m_in[m_pos] == '\t'))
            ++m_pos;
        static constexpr std::string_view kSignature = "{\\rtf";
        if (m_in.size() - m_pos < kSignature.size())
            return std::nullopt;
        // The signature is compared without moving on, so the loop below reads the opening brace
        // again and pushes the first group. From then on `m_groups` is not empty until the loop
        // ends, which state() relies on.
        for (std::size_t k = 0; k < kSignature.size(); ++k)
            if (m_in[m_pos + k] != static_cast<std::uint8_t>(kSignature[k]))
                return std::nullopt;

        while (m_pos < m_in.size()) {
            const std::uint8_t c = m_in[m_pos++];
            if (c == '{') {
                if (m_groups.size() >= kMaxNesting)
                    return std::nullopt;
                // The conditional yields a temporary copy of the outer state, so the vector may
                // reallocate while it grows.
                m_groups.push_back(m_groups.empty() ? GroupState {} : m_groups.back());
                // Fallback characters do not reach across a brace, here or at the closing one.
                m_unicodeSkipLeft = 0;
            } else if (c == '}') {
                // This must come before the pop because it looks at the destination of the group
                // being closed. It keeps a font entry that ends without a ";".
                endTableEntry();
                m_afterTable = state().destination != Destination::Text;
                m_groups.pop_back();
                m_unicodeSkipLeft = 0;
                if (m_groups.empty())
                    break; // the end of the document; whatever follows is not part of it
                continue;
            } else if (c == '\\') {
                controlSequence();
            } else if (c == '\r' || c == '\n' || c == 0) {
                // Line breaks in the file are not text.
                continue;
            } else if (c == ' ' && m_afterTable) {
                // Blanks between the header's tables are layout of the file, not text.
                continue;
            } else {
                plainByte(c);
            }
            // The branches that continue skip this line, so the flag raised by a closed table
            // lasts through blanks and line breaks, up to the next group, control or text byte.
            m_afterTable = false;
        }
        // A document cut short keeps the text read so far.
        flushText();
        return std::move(m_result);
    }

private:
    GroupState& state() { return m_groups.back(); }

    // --- Control words and symbols -------------------------------------------------------

    void controlSequence()
    {
        if (m_pos >= m_in.size())
            return;
        const std::uint8_t first = m_in[m_pos];
        if (!isLetter(first)) {
            ++m_pos;
            controlSymbol(first);
            return;
        }
        std::string word;
        while (m_pos < m_in.size() && isLetter(m_in[m_pos])) {
            // Letters beyond the limit are dropped but still passed over, so they do not turn up
            // as text.
            if (word.size() < kMaxWordLength)
                word += static_cast<char>(m_in[m_pos]);
            ++m_pos;
        }
        std::optional<long> parameter;
        bool negative = false;
        // A hyphen is a sign only with a digit behind it; in "\b-x" it stays in the input and is
        // read as text.
        if (m_pos + 1 < m_in.size() && m_in[m_pos] == '-' && isDigit(m_in[m_pos + 1])) {
            negative = true;
            ++m_pos;
        }
        if (m_pos < m_in.size() && isDigit(m_in[m_pos])) {
            long long value = 0;
            std::size_t digits = 0;
            while (m_pos < m_in.size() && isDigit(m_in[m_pos])) {
                if (digits++ < kMaxParameterDigits)
                    value = value * 10 + (m_in[m_pos] - '0');
                ++m_pos;
            }
            // The cap keeps the value and its negative within 32 bits, so the later casts to int
            // lose nothing.
            value = std::min<long long>(value, 2147483647LL);
            parameter = static_cast<long>(negative ? -value : value);
        }
        // One space ends a control word and belongs to it; a second one is text, so "\b  x" gives
        // " x".
        if (m_pos < m_in.size() && m_in[m_pos] == ' ')
            ++m_pos;
        controlWord(word, parameter);
    }

    void controlSymbol(std::uint8_t symbol)
    {
        switch (symbol) {
        case '\'': {
            // Two hexadecimal digits; a cut or malformed escape is dropped.
            const bool high = m_pos < m_in.size() && isHexDigit(m_in[m_pos]);
            const bool low = high && m_pos + 1 < m_in.size() && isHexDigit(m_in[m_pos + 1]);
            // Only a valid first digit is passed over: "\'4g" drops the "4" and reads "g" as text,
            // while "\'zz" leaves both letters as text.
            if (!low) {
                m_pos += high ? 1 : 0;
                return;
            }
            const char digits[2] = {static_cast<char>(m_in[m_pos]), static_cast<char>(m_in[m_pos + 1])};
            const auto byte = static_cast<std::uint8_t>(hexIntValue(std::string_view(digits, 2)));
            m_pos += 2;
            // The position is already behind both digits, so a skipped escape counts as one
            // fallback character.
            if (consumeUnicodeFallback())
                return;
            textByte(byte);
            return;
        }
        // The rest of the group, including the destination word that follows, is then ignored.
        case '*': state().destination = Destination::Skip; return;
        // Escaped characters take the way of ordinary bytes, so they too can be fallbacks or part
        // of a font name.
        case '\\':
        case '{':
        case '}': plainByte(symbol); return;
        case '~': character(0x00A0); return;
        case '_': character(0x2011); return;
        // With "\r\n" after the backslash, the "\r" makes the break and the main loop drops the
        // "\n", so one break results.
        case '\r':
        case '\n': character(u'\n'); return;
        case '\t': character(u'\t'); return;
        default: return; // "\-" (optional hyphen), "\:" and the like
        }
    }

    void controlWord(const std::string& word, std::optional<long> parameter)
    {
        GroupState& s = state();
        // A word without a number counts as 1, which turns "\b" on where "\b0" turns it off.
        const long value = parameter.value_or(1);

        // This comes before the test for skipped groups, since binary data can hold braces and
        // backslashes that would upset the group nesting if they were read as RTF.
        if (word == "bin") {
            // Binary data: skipped whole, inside the input.
            const std::size_t count = static_cast<std::size_t>(std::max(0L, parameter.value_or(0)));
            m_pos += std::min(count, m_in.size() - m_pos);
            return;
        }
        if (s.destination == Destination::Skip)
            return;
        if (word == "fonttbl") {
            s.destination = Destination::FontTable;
            return;
        }
        if (word == "colortbl") {
            s.destination = Destination::ColorTable;
            // A later colour table replaces the earlier one, whereas a later font table adds to
            // the fonts or overwrites equal numbers.
            m_colors.clear();
            m_red = m_green = m_blue = -1;
            return;
        }
        if (isSkippedDestination(word)) {
            s.destination = Destination::Skip;
            return;
        }
        if (s.destination == Destination::FontTable) {
            if (word == "f") {
                // Stores a previous entry that had no ";" before the new one starts. In "{\f0\fnil
                // Helvetica-Bold;}" the entry opens at "\f0", "\fnil" is ignored, and the ";"
                // stores font 0 as Helvetica in bold.
                endTableEntry();
                m_fontIndex = static_cast<int>(value);
                m_fontName.clear();
                m_inFontEntry = true;
            } else if (word == "u") {
                m_fontName += QString(QChar(unicodeUnit(value))).toStdString();
            }
            return;
        }
        if (s.destination == Destination::ColorTable) {
            const int component = static_cast<int>(std::clamp(value, 0L, 255L));
            if (word == "red")
                m_red = component;
            else if (word == "green")
                m_green = component;
            else if (word == "blue")
                m_blue = component;
            return;
        }

        // The table destinations have returned by now, so these words add characters to text only.
        for (const auto& [name, c] : kCharacterWords) {
            if (word == name) {
                character(c);
                return;
            }
        }
        if (word == "u") {
            if (consumeUnicodeFallback())
                return;
            character(unicodeUnit(value));
            m_unicodeSkipLeft = s.unicodeSkip;
        } else if (word == "uc") {
            s.unicodeSkip = static_cast<int>(std::clamp(value, 0L, static_cast<long>(kMaxUnicodeSkip)));
        } else if (word == "ansicpg") {
            // Only code page 1252 is decoded; the others are read as it too.
        } else if (word == "deff") {
            // Only the number is kept, so "\deff" may stand before the font table; the font is
            // looked up for each character.
            m_defaultFont = static_cast<int>(value);
        } else if (word == "pard") {
            s.paragraph = ParagraphStyle {};
        } else if (word == "ql") {
            s.paragraph.alignment = TextAlignment::Left;
        } else if (word == "qc") {
            s.paragraph.alignment = TextAlignment::Center;
        } else if (word == "qr") {
            s.paragraph.alignment = TextAlignment::Right;
        } else if (word == "qj") {
            s.paragraph.alignment = TextAlignment::Justified;
        } else if (word == "plain") {
            s.font = -1;
            s.halfPoints = 24;
            s.bold = s.italic = false;
            s.underline = UnderlineNone;
        } else if (word == "f") {
            s.font = static_cast<int>(value);
        } else if (word == "fs") {
            s.halfPoints = static_cast<int>(value);
        } else if (word == "cf") {
            s.color = static_cast<int>(value);
        } else if (word == "b") {
            s.bold = value != 0;
        } else if (word == "i") {
            s.italic = value != 0;
        } else if (word == "ulnone") {
            s.underline = UnderlineNone;
        } else if (word == "uldb") {
            s.underline = value != 0 ? UnderlineDouble : UnderlineNone;
        } else if (word == "ulth") {
            s.underline = value != 0 ? UnderlineThick : UnderlineNone;
        } else if (word.starts_with("ul") && word != "ulc") {
            s.underline = value != 0 ? UnderlineSingle : UnderlineNone;
        }
        // Any other control word is ignored.
    }

    // A "\u" value as a UTF-16 code unit (RTF writes units above 32767 as negative numbers).
    static char16_t unicodeUnit(long value)
    {
        if (value < -32768 || value > 65535)
            return 0xFFFD;
        // For example, -10179 becomes 55357, which is 0xD83D, the first half of a surrogate pair.
        return static_cast<char16_t>(value < 0 ? value + 65536 : value);
    }

    // True when the next character is a fallback of the last "\u" and must be skipped.
    bool consumeUnicodeFallback()
    {
        if (m_unicodeSkipLeft <= 0)
            return false;
        --m_unicodeSkipLeft;
        return true;
    }

    // --- Text ------------------------------------------------------------------------------

    void plainByte(std::uint8_t c)
    {
        const Destination destination = state().destination;
        if (destination == Destination::Skip)
            return;
        if (consumeUnicodeFallback())
            return;
        if (destination == Destination::FontTable) {
            if (c == ';') {
                endTableEntry();
            } else if (m_inFontEntry) {
                m_fontName += QString(QChar(characterForCodePage1252Byte(c))).toStdString();
            }
            return;
        }
        if (destination == Destination::ColorTable) {
            if (c == ';') {
                // An entry without components stays empty and means no colour of its own.
                // "{\colortbl;\red255\green0\blue0;}" gives an empty entry 0 and red as entry 1,
                // which "\cf1" selects.
                std::optional<Color> color;
                if (m_red >= 0 || m_green >= 0 || m_blue >= 0)
                    color = Color::colorWithCalibratedRed(
                        std::max(m_red, 0) / 255.0, std::max(m_green, 0) / 255.0, std::max(m_blue, 0) / 255.0, 1.0);
                m_colors.push_back(color);
                m_red = m_green = m_blue = -1;
            }
            return;
        }
        if (c < 0x20 && c != '\t')
            return;
        textByte(c);
    }

    // A byte of text in the document's code page.
    void textByte(std::uint8_t byte)
    {
        const Destination destination = state().destination;
        if (destination == Destination::FontTable && m_inFontEntry)
            m_fontName += QString(QChar(characterForCodePage1252Byte(byte))).toStdString();
        else if (destination == Destination::Text)
            character(characterForCodePage1252Byte(byte));
    }

    void character(char16_t c)
    {
        if (state().destination != Destination::Text)
            return;
        const StringAttributes attributes = currentAttributes();
        // Text is cut into runs here: a character with other attributes first sends off what has
        // gathered under the old ones.
        if (!m_pendingAttributes || !(*m_pendingAttributes == attributes)) {
            flushText();
            m_pendingAttributes = attributes;
        }
        m_pending += QChar(c);
    }

    void flushText()
    {
        if (m_pending.isEmpty() || !m_pendingAttributes)
            return;
        // A lone half of a surrogate pair is not a character.
        for (qsizetype i = 0; i < m_pending.size(); ++i) {
            const QChar c = m_pending.at(i);
            // Steps over a valid pair as a whole, so its second half is not taken for a lone one.
            // Pairs arrive as two separate units, which is why this waits until the run is
            // complete.
            if (c.isHighSurrogate() && i + 1 < m_pending.size() && m_pending.at(i + 1).isLowSurrogate())
                ++i;
            else if (c.isSurrogate())
                m_pending[i] = QChar(0xFFFD);
        }
        m_result.appendString(m_pending, *m_pendingAttributes);
        m_pending.clear();
    }

    StringAttributes currentAttributes() const
    {
        const GroupState& s = m_groups.back();
        StringAttributes attributes;
        // A number that is not in the table leaves the font family at its default.
        const auto font = m_fonts.find(s.font < 0 ? m_defaultFont : s.font);
        if (font != m_fonts.end() && !font->second.family.empty()) {
            attributes.font.family = font->second.family;
            attributes.font.bold = font->second.bold;
            attributes.font.italic = font->second.italic;
        }
        // The traits of the named font and those of the text add up, so text in "Helvetica-Bold"
        // stays bold under "\b0".
        attributes.font.bold = attributes.font.bold || s.bold;
        attributes.font.italic = attributes.font.italic || s.italic;
        // "\fs25" gives 12.5 points; zero or a negative number gives the default size.
        attributes.font.pointSize = s.halfPoints > 0 ? std::min(s.halfPoints / 2.0, kMaxFontSize) : Font::kDefaultSize;
        // Entry 0 and numbers beyond the table leave the colour unset.
        if (s.color > 0 && static_cast<std::size_t>(s.color) < m_colors.size())
            attributes.foregroundColor = m_colors[static_cast<std::size_t>(s.color)];
        attributes.underlineStyle = s.underline;
        attributes.paragraphStyle = s.paragraph;
        return attributes;
    }

    // Closes the font entry being read (at ";" or at the end of its group).
    void endTableEntry()
    {
        // Calling this with no entry open does nothing, so a ";" followed by the closing brace
        // stores the font once.
        if (m_groups.empty() || state().destination != Destination::FontTable || !m_inFontEntry)
            return;
        m_fonts[m_fontIndex] = fontEntryForName(m_fontName);
        m_inFontEntry = false;
        m_fontName.clear();
    }

    // Held by reference: the input must outlive the reader. Only size() and indexing by position
    // are asked of it.
    const Input& m_in;
    std::size_t m_pos = 0;
    std::vector<GroupState> m_groups;

    std::map<int, FontEntry> m_fonts;
    int m_defaultFont = 0;
    int m_fontIndex = 0;
    bool m_inFontEntry = false;
    std::string m_fontName;

    std::vector<std::optional<Color>> m_colors;
    int m_red = -1, m_green = -1, m_blue = -1;

    bool m_afterTable = false;
    int m_unicodeSkipLeft = 0;
    QString m_pending;
    std::optional<StringAttributes> m_pendingAttributes;
    AttributedString m_result;
};

} // namespace

std::optional<AttributedString> attributedStringWithRTF(std::span<const std::uint8_t> rtf)
{
    return RTFReader(rtf).read();
}

std::optional<AttributedString> attributedStringWithBase64RTF(std::string_view base64)
{
    // The RTF is decoded as it is read: a long text is never held a second time as RTF.
    const std::optional<Base64Bytes> rtf = Base64Bytes::of(base64);
    if (!rtf)
        return std::nullopt;
    return RTFReader(*rtf).read();
}

} // namespace platform
