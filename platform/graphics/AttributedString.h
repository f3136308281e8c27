#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QFont;
class QPainter;
class QTextDocument;

namespace platform {

// A font as rich text keeps it: a family name, a size in points and the bold and italic traits.
// The family name is kept as given even when no such font is installed here; drawing then falls
// back to the standard font.
struct Font {
    static constexpr const char* kStandardFamily = "DejaVu Sans";
    static constexpr double kDefaultSize = 12.0;

    std::string family = kStandardFamily;
    double pointSize = kDefaultSize;
    bool bold = false;
    bool italic = false;

    friend bool operator==(const Font&, const Font&) = default;

    // The user's standard font (the same family on every machine) at `size` points; a size of 0
    // or less gives the default size.
    static Font userFontOfSize(double size);

    // The Qt font, sized in points for a 72 dpi device (one point per unit on the text's layout
    // device), with the standard family as fallback.
    QFont toQFont() const;
};

enum class TextAlignment { Natural, Left, Center, Right, Justified };

// The paragraph attributes rich text carries.
struct ParagraphStyle {
    TextAlignment alignment = TextAlignment::Natural;

    friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

// Underline styles, with the values the platform's rich text uses.
enum UnderlineStyle : int { UnderlineNone = 0, UnderlineSingle = 1, UnderlineThick = 2, UnderlineDouble = 9 };

// The attributes of one character. Every character has a font and a paragraph style; the
// foreground colour is optional (none draws black), and an underline style of 0 means none.
struct StringAttributes {
    Font font;
    std::optional<Color> foregroundColor;
    int underlineStyle = UnderlineNone;
    ParagraphStyle paragraphStyle;

    friend bool operator==(const StringAttributes&, const StringAttributes&) = default;
};

// A range of UTF-16 code units.
struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;

    std::size_t end() const { return location + length; }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// One character's place after layout at a width, in the text's own space (origin at the top left
// of the text, y growing downward, points).
struct CharacterBox {
    std::size_t index = 0;
    Rect lineRect; // the line the character stands on
    Rect glyphRect; // the character's font box at its baseline point
};

// Rich text: characters (UTF-16, as the platform's text counts them) in runs of equal attributes.
// Neighbouring runs with equal attributes are always joined, so run enumeration reports maximal
// runs and two texts are equal when their characters and every character's attributes are.
class AttributedString {
public:
    struct Run {
        TextRange range;
        StringAttributes attributes;

        friend bool operator==(const Run&, const Run&) = default;
    };

    AttributedString() = default;
    explicit AttributedString(std::string_view utf8, const StringAttributes& attributes = {});
    explicit AttributedString(const QString& text, const StringAttributes& attributes = {});
    explicit AttributedString(const char* utf8, const StringAttributes& attributes = {})
        : AttributedString(std::string_view(utf8), attributes)
    {
    }

    std::size_t length() const { return static_cast<std::size_t>(m_text.size()); }
    bool empty() const { return m_text.isEmpty(); }
    const QString& qString() const { return m_text; }
    std::string string() const;

    void appendString(std::string_view utf8, const StringAttributes& attributes);
    void appendString(const QString& text, const StringAttributes& attributes);
    void appendString(const char* utf8, const StringAttributes& attributes)
    {
        appendString(std::string_view(utf8), attributes);
    }
    void appendAttributedString(const AttributedString& other);

    // The attributes of the character at `index` (which must be below length()); the maximal run
    // holding it goes to `effectiveRange` when given.
    const StringAttributes& attributesAtIndex(std::size_t index, TextRange* effectiveRange = nullptr) const;
    // Replaces the attributes over the range (clipped to the text).
    void setAttributes(const StringAttributes& attributes, TextRange range);
    AttributedString attributedSubstringFromRange(TextRange range) const;

    const std::vector<Run>& runs() const { return m_runs; }
    void enumerateRuns(const std::function<void(const TextRange&, const StringAttributes&)>& visit) const;

    friend bool operator==(const AttributedString&, const AttributedString&) = default;

    // --- Layout and drawing (need a QGuiApplication) ---------------------------------------
    // The text laid out with Qt's text classes at `width` points (no margins), on a 72 dpi layout
    // device so that one point of font size is one unit. A width of 0 or less lays out without
    // wrapping.
    std::unique_ptr<QTextDocument> textDocumentForWidth(double width) const;
    // The size the laid-out text uses at `width`: the widest line and the total height.
    Size boundingSizeForWidth(double width) const;
    // Draws the text laid out at the rectangle's width with its top left at the rectangle's
    // origin, clipped to the rectangle.
    void drawInRect(QPainter& painter, const Rect& rect) const;
    // Every character's line and font box after layout at `width`.
    std::vector<CharacterBox> characterBoxesForWidth(double width) const;

private:
    void normalize();
    std::size_t runIndexAt(std::size_t index) const;

    QString m_text;
    std::vector<Run> m_runs;
};

} // namespace platform
