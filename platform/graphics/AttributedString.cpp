/*
 * Stores rich text as one UTF-16 string with a sorted list of runs that covers it without gaps,
 * and lays it out through QTextDocument. Appending plain text extends the last run or adds one;
 * other edits rebuild or extend the list and then call normalize to join equal neighbours.
 * Measuring, drawing and character boxes each build a fresh document with textDocumentForWidth.
 * Its positions equal the text's indices, which lets layout code look up attributes by block
 * position.
 */
#include "platform/graphics/AttributedString.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace platform {

namespace {

// The device text is laid out on: 72 dpi, so one point of font size is one unit of the page.
// Only its metrics are read, from any thread.
QPaintDevice* layoutDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        // 72 dots per inch divided by 0.0254 metres per inch is 2834.6, rounded to 2835.
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return &device;
}

Qt::Alignment qtAlignment(TextAlignment alignment)
{
    switch (alignment) {
    case TextAlignment::Center: return Qt::AlignHCenter;
    case TextAlignment::Right: return Qt::AlignRight;
    case TextAlignment::Justified: return Qt::AlignJustify;
    case TextAlignment::Left: return Qt::AlignLeft;
    case TextAlignment::Natural: break;
    }
    // Qt gives AlignLeading the same value as AlignLeft, so Natural and Left lay out alike.
    return Qt::AlignLeading;
}

QTextCharFormat charFormat(const StringAttributes& attributes)
{
    QTextCharFormat format;
    format.setFont(attributes.font.toQFont(), QTextCharFormat::FontPropertiesAll);
    format.setForeground(attributes.foregroundColor ? attributes.foregroundColor->toQColor() : QColor(Qt::black));
    // Any style other than none draws as a plain single underline; the exact style lives on only
    // in the attributes.
    format.setFontUnderline(attributes.underlineStyle != UnderlineNone);
    return format;
}

bool isParagraphBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

} // namespace

Font Font::userFontOfSize(double size)
{
    Font font;
    // Written as "greater than 0" so that a size that is not a number also gets the default.
    font.pointSize = size > 0.0 ? size : kDefaultSize;
    return font;
}

QFont Font::toQFont() const
{
    QFont font;
    font.setFamilies({QString::fromStdString(family), QString::fromLatin1(kStandardFamily)});
    // Checked again here because pointSize is a public field that can be set without
    // userFontOfSize, and Qt rejects sizes of 0 or less.
    font.setPointSizeF(pointSize > 0.0 ? pointSize : kDefaultSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

AttributedString::AttributedString(std::string_view utf8, const StringAttributes& attributes)
{
    appendString(utf8, attributes);
}

AttributedString::AttributedString(const QString& text, const StringAttributes& attributes)
{
    appendString(text, attributes);
}

std::string AttributedString::string() const
{
    return m_text.toStdString();
}

// Lengths and ranges count the converted UTF-16 units, not the bytes passed in: "é" is two bytes
// of UTF-8 but adds 1 to the length.
void AttributedString::appendString(std::string_view utf8, const StringAttributes& attributes)
{
    appendString(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())), attributes);
}

void AttributedString::appendString(const QString& text, const StringAttributes& attributes)
{
    // An empty piece would otherwise leave a run of length 0, which the lookup by location can't
    // tell from the run after it.
    if (text.isEmpty())
        return;
    // Read before the text is added, since length() then includes the new piece.
    const std::size_t start = length();
    m_text += text;
    // The runs before are merged already: only the last can take the new text in. Appending piece by piece
    // stays linear in the length of the text.
    if (!m_runs.empty() && m_runs.back().attributes == attributes)
        m_runs.back().range.length += static_cast<std::size_t>(text.size());
    else
        m_runs.push_back({{start, static_cast<std::size_t>(text.size())}, attributes});
}

void AttributedString::appendAttributedString(const AttributedString& other)
{
    const std::size_t start = length();
    m_text += other.m_text;
    // The other text's runs start at 0, so they shift by the old length. normalize then joins the
    // two runs at the seam if their attributes are equal.
    for (const Run& run : other.m_runs)
        m_runs.push_back({{start + run.range.location, run.range.length}, run.attributes});
    normalize();
}

// Finds the first run that begins after the index and steps back one. With runs at 0, 5 and 9,
// index 5 finds the run at 9 and answers 1. The runs must be sorted, the first must start at 0,
// and there must be at least one, or the subtraction wraps.
std::size_t AttributedString::runIndexAt(std::size_t index) const
{
    auto it = std::upper_bound(
        m_runs.begin(), m_runs.end(), index, [](std::size_t i, const Run& run) { return i < run.range.location; });
    return static_cast<std::size_t>(it - m_runs.begin()) - 1;
}

const StringAttributes& AttributedString::attributesAtIndex(std::size_t index, TextRange* effectiveRange) const
{
    // An index past the end gives the last character's attributes. On empty text there is no run,
    // and at() throws std::out_of_range.
    const Run& run = m_runs.at(runIndexAt(std::min(index, length() - 1)));
    if (effectiveRange)
        *effectiveRange = run.range;
    return run.attributes;
}

void AttributedString::setAttributes(const StringAttributes& attributes, TextRange range)
{
    const std::size_t start = std::min(range.location, length());
    const std::size_t end = std::min(range.end(), length());
    if (start >= end)
        return;
    // Built aside from m_runs, because `attributes` may be a reference into it, such as
    // attributesAtIndex returns; it is copied before the old list goes. Setting 3 to 6 on one run
    // of 0 to 10 keeps 0 to 3 and 6 to 10 and adds the new run between them.
    std::vector<Run> runs;
    for (const Run& run : m_runs) {
        // Keep the parts of each run before and after the range.
        if (run.range.location < start)
            runs.push_back(
                {{run.range.location, std::min(run.range.end(), start) - run.range.location}, run.attributes});
        if (run.range.end() > end) {
            const std::size_t from = std::max(run.range.location, end);
            runs.push_back({{from, run.range.end() - from}, run.attributes});
        }
    }
    runs.push_back({{start, end - start}, attributes});
    // The new run was added last, so sorting moves it into the gap. normalize needs this order, as
    // it compares neighbours only.
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.range.location < b.range.location; });
    m_runs = std::move(runs);
    normalize();
}

AttributedString AttributedString::attributedSubstringFromRange(TextRange range) const
{
    AttributedString result;
    const std::size_t start = std::min(range.location, length());
    const std::size_t end = std::min(range.end(), length());
    for (const Run& run : m_runs) {
        const std::size_t from = std::max(run.range.location, start);
        const std::size_t to = std::min(run.range.end(), end);
        // Runs outside the range give an empty overlap and are skipped. appendString numbers the
        // pieces from 0 again in the result.
        if (from < to)
            result.appendString(
                m_text.mid(static_cast<qsizetype>(from), static_cast<qsizetype>(to - from)), run.attributes);
    }
    return result;
}

void AttributedString::enumerateRuns(const std::function<void(const TextRange&, const StringAttributes&)>& visit) const
{
    for (const Run& run : m_runs)
        visit(run.range, run.attributes);
}

// Expects runs in text order without gaps: joining adds lengths and never looks at locations.
// Comparison is with the last run kept, so moved-from runs aren't read again.
void AttributedString::normalize()
{
    std::vector<Run> runs;
    runs.reserve(m_runs.size());
    for (Run& run : m_runs) {
        if (run.range.length == 0)
            continue;
        if (!runs.empty() && runs.back().attributes == run.attributes)
            runs.back().range.length += run.range.length;
        else
            runs.push_back(std::move(run));
    }
    m_runs = std::move(runs);
}

// --- Layout and drawing ---------------------------------------------------------------------

std::unique_ptr<QTextDocument> AttributedString::textDocumentForWidth(double width) const
{
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    // Set before any text goes in, so that line breaks and heights come from the 72 dpi metrics
    // and not from the screen's.
    document->documentLayout()->setPaintDevice(layoutDevice());
    document->setDocumentMargin(0.0);
    document->setDefaultFont(Font().toQFont());

    QTextCursor cursor(document.get());
    for (const Run& run : m_runs) {
        // Every paragraph break becomes a block break, one character for one, so positions in
        // the document are the text's own indices.
        QString piece =
            m_text.mid(static_cast<qsizetype>(run.range.location), static_cast<qsizetype>(run.range.length));
        // A "\r\n" pair becomes two breaks and so keeps its two indices, with an empty paragraph
        // between them.
        for (QChar& c : piece)
            if (isParagraphBreak(c))
                c = u'\n';
        cursor.insertText(piece, charFormat(run.attributes));
    }
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // A paragraph takes the alignment of its first character; for an empty one that is its own
        // break character. After a final break the last block has no character: "a\n" has blocks
        // at 0 and 2 and length 2, so the loop stops there.
        const auto position = static_cast<std::size_t>(block.position());
        if (position >= length())
            break;
        QTextBlockFormat format = block.blockFormat();
        format.setAlignment(qtAlignment(attributesAtIndex(position).paragraphStyle.alignment));
        QTextCursor(block).setBlockFormat(format);
    }
    // A negative text width tells Qt not to wrap.
    document->setTextWidth(width > 0.0 ? width : -1.0);
    return document;
}

Size AttributedString::boundingSizeForWidth(double width) const
{
    // Even an empty document has one block with the height of a line, so empty text is answered
    // here with no size.
    if (empty())
        return {};
    auto document = textDocumentForWidth(width);
    double widest = 0.0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        // Measures the text in each line, so a short text in a wide layout reports its own width
        // and not the width asked for.
        for (int i = 0; i < layout->lineCount(); ++i)
            widest = std::max(widest, layout->lineAt(i).naturalTextWidth());
    }
    return {widest, document->size().height()};
}

void AttributedString::drawInRect(QPainter& painter, const Rect& rect) const
{
    if (empty())
        return;
    auto document = textDocumentForWidth(rect.width());
    painter.save();
    // Set before the translation because the rectangle is in the caller's coordinates; afterwards
    // it would be shifted by its origin twice. Intersecting keeps a clip the caller has already
    // set.
    painter.setClipRect(rect.toQRectF(), Qt::IntersectClip);
    painter.translate(rect.origin.x, rect.origin.y);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    document->documentLayout()->draw(&painter, context);
    painter.restore();
}

std::vector<CharacterBox> AttributedString::characterBoxesForWidth(double width) const
{
    std::vector<CharacterBox> boxes;
    if (empty())
        return boxes;
    auto document = textDocumentForWidth(width);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QRectF blockRect = document->documentLayout()->blockBoundingRect(block);
        const QTextLayout* layout = block.layout();
        const QString text = block.text();
        // block.text() leaves out the paragraph break, so breaks get no box and the indices in the
        // result can have gaps.
        for (int i = 0; i < text.size(); ++i) {
            const std::size_t index = static_cast<std::size_t>(block.position() + i);
            if (index >= length())
                break;
            const QTextLine line = layout->lineForTextPosition(i);
            if (!line.isValid())
                continue;
            // Uses the character's own font on the same device as the layout, so its box has the
            // layout's scale.
            const QFontMetricsF metrics(attributesAtIndex(index).font.toQFont(), layoutDevice());
            const QRectF glyph = metrics.boundingRect(text.at(i));
            const double lineX = blockRect.x() + line.x();
            // Line positions are relative to their block, so the block's place in the document is
            // added.
            const double lineY = blockRect.y() + line.y();
            CharacterBox box;
            box.index = index;
            box.lineRect = Rect(lineX, lineY, line.naturalTextWidth(), line.height());
            // The font box is measured from the baseline, with y negative above it. On a line at y
            // 0 with ascent 11, a box at y -9 has its top at 0 + 11 - 9 = 2.
            box.glyphRect = Rect(lineX + line.cursorToX(i) + glyph.x(), lineY + line.ascent() + glyph.y(),
                glyph.width(), glyph.height());
            boxes.push_back(box);
        }
    }
    return boxes;
}

} // namespace platform
