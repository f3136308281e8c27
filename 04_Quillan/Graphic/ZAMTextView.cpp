/*
 * Edits a text object's rich text in place, translating between attributed strings and a
 * QTextDocument laid out in points. Loading marks the document's formats with an index into
 * m_knownAttributes; reading back returns the indexed attributes while the format still shows
 * them, and otherwise rebuilds them from the format. Edits reach the attached object through a
 * weak pointer, except while m_loading is set. A new layout height passes through fitHeightToText
 * and setFrameSize to the widget's geometry. The frame stays in points, and m_drawScale comes in
 * when the widget is placed, mouse points are mapped and the text is painted.
 */
#include "04_Quillan/Graphic/ZAMTextView.h"

#include "04_Quillan/Graphic/ZAMText.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

using platform::Color;
using platform::Rect;
using platform::Size;
using platform::StringAttributes;
using platform::TextAlignment;

namespace {

// The format property that names the attributes a format was made from.
constexpr int kAttributesIndexProperty = QTextFormat::UserProperty + 1;
// The block format property that holds a paragraph's alignment as it was loaded.
constexpr int kLoadedAlignmentProperty = QTextFormat::UserProperty + 2;

TextAlignment textAlignment(Qt::Alignment alignment)
{
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    if (horizontal & Qt::AlignHCenter)
        return TextAlignment::Center;
    if (horizontal & Qt::AlignJustify)
        return TextAlignment::Justified;
    if (horizontal & (Qt::AlignRight | Qt::AlignTrailing))
        return TextAlignment::Right;
    // Left alignment and no horizontal flag both end here, so a paragraph set to left reads back
    // as Natural.
    return TextAlignment::Natural;
}

QString familyOfFormat(const QTextCharFormat& format)
{
    // The first family is the one formatOfAttributes stored; a format without a family list falls
    // back on its font's family.
    const QStringList families = format.fontFamilies().toStringList();
    return families.isEmpty() ? format.font().family() : families.first();
}

QColor foregroundOf(const StringAttributes& attributes)
{
    // Showing and comparing both go through this default, so attributes without a colour match the
    // black they are drawn in and come back still without one.
    return attributes.foregroundColor ? attributes.foregroundColor->toQColor() : QColor(Qt::black);
}

// Whether the characters of the format, in a paragraph of the format, still show the attributes
// (the paragraph's alignment is the one it was loaded with).
bool formatShows(const QTextCharFormat& format, const QTextBlockFormat& paragraph, const StringAttributes& attributes)
{
    const platform::Font& font = attributes.font;
    // Bold is a threshold and underline a yes or no, so an underline style other than single
    // survives as long as the text stays underlined. A paragraph without the loaded alignment, or
    // with another one now, fails the test and has its attributes rebuilt.
    return familyOfFormat(format) == QString::fromStdString(font.family) && format.fontPointSize() == font.pointSize &&
        (format.fontWeight() >= QFont::Bold) == font.bold && format.fontItalic() == font.italic &&
        format.foreground().color() == foregroundOf(attributes) &&
        format.fontUnderline() == (attributes.underlineStyle != platform::UnderlineNone) &&
        paragraph.hasProperty(kLoadedAlignmentProperty) &&
        paragraph.intProperty(kLoadedAlignmentProperty) == static_cast<int>(paragraph.alignment());
}

} // namespace

ZAMTextView::ZAMTextView(const Rect& frame, QWidget* parent)
    : QTextEdit(parent), m_frame(frame), m_beginningSize(frame.size)
{
    setFrameStyle(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAcceptRichText(true);
    setViewBackgroundColor(Color::whiteColor());
    // Even an empty text goes through the full loading, so the document has the frame's width and
    // its signals are connected before real text arrives.
    setAttributedString(platform::AttributedString());
    applyFrameToWidget();
    // The scaled painting shows the whole text: every move of the insertion point repaints it.
    connect(this, &QTextEdit::cursorPositionChanged, viewport(), qOverload<>(&QWidget::update));
    connect(this, &QTextEdit::selectionChanged, viewport(), qOverload<>(&QWidget::update));
    connect(this, &QTextEdit::currentCharFormatChanged, this, [this] { emit typingAttributesDidChange(); });
}

void ZAMTextView::connectDocument()
{
    // Connected anew for each document, since the connections end with the document they belong
    // to. Loading is not an edit, so m_loading keeps it from being handed to the object.
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (m_loading)
            return;
        viewport()->update();
        if (auto text = m_text.lock())
            text->editingViewDidChangeText(*this);
    });
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
        [this] { fitHeightToText(); });
}

ZAMTextView::~ZAMTextView()
{
    // The object lists its views as raw pointers, so a view must leave the list before it goes.
    // After detachFromText, or once the object is gone, the lock gives null and nothing is left to
    // do.
    if (auto text = m_text.lock())
        text->detachEditingView(*this);
}

Color ZAMTextView::frameColor()
{
    return ZAMText::knobColor();
}

void ZAMTextView::setFrame(const Rect& frame)
{
    if (frame == m_frame)
        return;
    // Taken as given: the beginning size is neither applied nor changed here, so the next change
    // of the text's height is still measured against the old one.
    m_frame = frame;
    applyFrameToWidget();
}

void ZAMTextView::setDrawScale(double scale)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative scales.
    if (!(scale > 0.0) || scale == m_drawScale)
        return;
    m_drawScale = scale;
    applyFrameToWidget();
    // Two scales can round to the same pixel rectangle; no resize would then repaint the text.
    viewport()->update();
}

void ZAMTextView::setFrameSize(Size size)
{
    if (QWidget* superview = parentWidget())
        superview->update();
    // The width passed in is ignored. With a beginning size of 200 by 40, a height of 60 gives 200
    // by 60 and a height of 30 gives 200 by 40.
    if (size.height > m_beginningSize.height)
        m_frame.size = Size(m_beginningSize.width, size.height);
    else if (size.height < m_beginningSize.height)
        m_frame.size = m_beginningSize;
    else
        return;
    applyFrameToWidget();
}

void ZAMTextView::applyFrameToWidget()
{
    // The widget covers the scaled frame in whole pixels; the text keeps the frame's exact width.
    const int left = static_cast<int>(std::floor(m_frame.minX() * m_drawScale));
    const int top = static_cast<int>(std::floor(m_frame.minY() * m_drawScale));
    // Left and top round down, right and bottom up, so the frame is covered fully. From x 10.3 to
    // 110.3 at scale 1.5 the edges are 15.45 and 165.45, giving pixels 15 to 166 and a width of
    // 151.
    const int right = static_cast<int>(std::ceil(m_frame.maxX() * m_drawScale));
    const int bottom = static_cast<int>(std::ceil(m_frame.maxY() * m_drawScale));
    const QRect geometry(left, top, std::max(right - left, 1), std::max(bottom - top, 1));
    if (geometry != this->geometry())
        setGeometry(geometry);
    // The frame can change width within the same whole pixels, as from 100.2 to 100.6 at x 0 and
    // scale 1, where no resize event would set the text width.
    if (document()->textWidth() != m_frame.width())
        document()->setTextWidth(m_frame.width());
}

void ZAMTextView::resizeEvent(QResizeEvent* event)
{
    // The base class goes first because it sets the width that is replaced below.
    QTextEdit::resizeEvent(event);
    // The editor lays its text out at the widget's width in whole pixels; the text of the object
    // is laid out at the exact width.
    if (document()->textWidth() != m_frame.width())
        document()->setTextWidth(m_frame.width());
}

void ZAMTextView::fitHeightToText()
{
    // The upper limit is raised to the minimum because std::clamp needs ordered bounds. A
    // superview 500 high with the frame starting at 520 gives a maximum of -20; with a minimum of
    // 0 the height becomes 0, and setFrameSize turns that into the beginning size.
    const double height =
        std::clamp(document()->size().height(), m_minSize.height, std::max(m_minSize.height, m_maxSize.height));
    setFrameSize(Size(m_frame.width(), height));
}

void ZAMTextView::setViewBackgroundColor(const Color& color)
{
    m_viewBackgroundColor = color;
    QPalette colours = palette();
    colours.setColor(QPalette::Base, color.toQColor());
    setPalette(colours);
    // The viewport fills itself with the Base colour before painting; paintScaled draws text over
    // it and no background of its own.
    viewport()->setAutoFillBackground(true);
}

Color ZAMTextView::viewBackgroundColor() const
{
    return m_viewBackgroundColor;
}

QTextCharFormat ZAMTextView::indexFormat(const StringAttributes& attributes)
{
    // Equal attributes share one entry, and entries are only added at the end. Indexes already
    // held by formats, those in the undo history included, therefore stay valid, also across
    // setAttributedString.
    auto known = std::find(m_knownAttributes.begin(), m_knownAttributes.end(), attributes);
    if (known == m_knownAttributes.end())
        known = m_knownAttributes.insert(m_knownAttributes.end(), attributes);
    QTextCharFormat format;
    format.setProperty(kAttributesIndexProperty, static_cast<int>(known - m_knownAttributes.begin()));
    return format;
}

QTextCharFormat ZAMTextView::formatOfAttributes(const StringAttributes& attributes)
{
    QTextCharFormat format = indexFormat(attributes);
    format.setFont(attributes.font.toQFont(), QTextCharFormat::FontPropertiesAll);
    // Set after the font so that the format names exactly the family of the attributes, which is
    // what familyOfFormat compares later.
    format.setFontFamilies(QStringList {QString::fromStdString(attributes.font.family)});
    format.setForeground(foregroundOf(attributes));
    format.setFontUnderline(attributes.underlineStyle != platform::UnderlineNone);
    return format;
}

StringAttributes ZAMTextView::attributesOfFormat(const QTextCharFormat& format, const QTextBlockFormat& paragraph) const
{
    // Characters that still show the attributes they were given keep them exactly (colour spaces
    // and fonts that are not installed included).
    if (format.hasProperty(kAttributesIndexProperty)) {
        // The index stays on a format after the user restyles it, so it counts only while
        // formatShows agrees. Plain text made bold keeps its index but fails the bold test, and is
        // rebuilt below as bold.
        const int index = format.intProperty(kAttributesIndexProperty);
        if (index >= 0 && static_cast<std::size_t>(index) < m_knownAttributes.size() &&
            formatShows(format, paragraph, m_knownAttributes[static_cast<std::size_t>(index)]))
            return m_knownAttributes[static_cast<std::size_t>(index)];
    }
    StringAttributes attributes;
    attributes.font.family = familyOfFormat(format).toStdString();
    // Qt gives a point size of 0 for a format that sets none.
    attributes.font.pointSize = format.fontPointSize() > 0.0 ? format.fontPointSize() : platform::Font::kDefaultSize;
    attributes.font.bold = format.fontWeight() >= QFont::Bold;
    attributes.font.italic = format.fontItalic();
    // Without a brush the colour stays unset, which foregroundOf shows as black.
    if (format.foreground().style() != Qt::NoBrush)
        attributes.foregroundColor = Color::fromQColor(format.foreground().color());
    attributes.underlineStyle = format.fontUnderline() ? platform::UnderlineSingle : platform::UnderlineNone;
    attributes.paragraphStyle.alignment = textAlignment(paragraph.alignment());
    return attributes;
}

platform::AttributedString ZAMTextView::attributedString() const
{
    // Blocks "ab" and "c" give "ab\nc": one break between neighbours and none after the last. An
    // empty document has one block without fragments and gives an empty string.
    platform::AttributedString text;
    QTextBlock previous;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        // The paragraph break before a block carries the block's character format and belongs to
        // the paragraph it ends.
        if (previous.isValid())
            text.appendString(QStringLiteral("\n"), attributesOfFormat(block.charFormat(), previous.blockFormat()));
        const QTextBlockFormat paragraph = block.blockFormat();
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            if (piece.isValid())
                text.appendString(piece.text(), attributesOfFormat(piece.charFormat(), paragraph));
        }
        previous = block;
    }
    return text;
}

void ZAMTextView::setAttributedString(const platform::AttributedString& text)
{
    m_loading = true;
    // The text laid out as the object lays it out, marked with the attributes it was made from.
    std::unique_ptr<QTextDocument> laidOut = text.textDocumentForWidth(m_frame.width());
    QTextCursor cursor(laidOut.get());
    for (QTextBlock block = laidOut->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat paragraph;
        // Remembers the alignment as loaded, so that formatShows can tell when the user has
        // changed it.
        paragraph.setProperty(kLoadedAlignmentProperty, static_cast<int>(block.blockFormat().alignment()));
        QTextCursor(block).mergeBlockFormat(paragraph);
        // The break sits just before the block's first character. In "ab\ncd" the second block
        // starts at 3, so its break has the attributes at 2; the first block has none.
        if (block != laidOut->begin())
            QTextCursor(block).mergeBlockCharFormat(indexFormat(text.attributesAtIndex(block.position() - 1)));
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            cursor.setPosition(piece.position());
            cursor.setPosition(piece.position() + piece.length(), QTextCursor::KeepAnchor);
            // Merging adds the index and leaves the visible format as it was laid out.
            cursor.mergeCharFormat(indexFormat(text.attributesAtIndex(static_cast<std::size_t>(piece.position()))));
        }
    }
    laidOut->setUndoRedoEnabled(true);
    // The paint device sets the resolution that point sizes are measured at. It is read before the
    // editor takes the document and put back afterwards, so the text keeps its measure.
    QPaintDevice* device = laidOut->documentLayout()->paintDevice();
    // The view owns the document as its child and deletes the one it replaces.
    laidOut->setParent(this);
    setDocument(laidOut.release());
    document()->documentLayout()->setPaintDevice(device);
    // The editor lays a new document out at its widget's width.
    document()->setTextWidth(m_frame.width());
    connectDocument();
    m_loading = false;
    moveInsertionPointToEnd();
}

StringAttributes ZAMTextView::typingAttributes() const
{
    return attributesOfFormat(currentCharFormat(), textCursor().blockFormat());
}

void ZAMTextView::setTypingAttributes(const StringAttributes& attributes)
{
    // With a selection, Qt applies the format to the selected text as well.
    setCurrentCharFormat(formatOfAttributes(attributes));
}

void ZAMTextView::moveInsertionPointToEnd()
{
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    // textCursor() returns a copy, so moving it has no effect until it is set back.
    setTextCursor(cursor);
}

void ZAMTextView::attachToText(const std::shared_ptr<ZAMText>& text)
{
    // Held weakly: an open view does not keep its object alive.
    m_text = text;
}

void ZAMTextView::detachFromText()
{
    m_text.reset();
}

void ZAMTextView::scrollContentsBy(int dx, int dy)
{
    // The scaled view is smaller than its text in points: the editor scrolls to keep the insertion
    // point in view, but the scaled text always shows whole from its top.
    if (isScaled())
        viewport()->update();
    else
        QTextEdit::scrollContentsBy(dx, dy);
}

void ZAMTextView::passUnscaled(QMouseEvent* event)
{
    // The editor adds its scroll offset to the point; the scaled text is never scrolled.
    const QPointF offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // The offset is taken off so that the editor's own addition cancels it. At scale 0.5 with the
    // text scrolled by 30, a click at (50, 20) becomes (100, 40), then (100, 10), and the editor
    // arrives at (100, 40) again.
    const QPointF point = isScaled() ? event->position() / m_drawScale - offset : event->position();
    QMouseEvent unscaled(event->type(), point, event->scenePosition(), event->globalPosition(), event->button(),
        event->buttons(), event->modifiers(), event->pointingDevice());
    // The base handlers are called by name; sending the event to the view would come back here
    // through the overrides.
    switch (event->type()) {
    case QEvent::MouseButtonPress: QTextEdit::mousePressEvent(&unscaled); break;
    case QEvent::MouseButtonRelease: QTextEdit::mouseReleaseEvent(&unscaled); break;
    case QEvent::MouseButtonDblClick: QTextEdit::mouseDoubleClickEvent(&unscaled); break;
    default: QTextEdit::mouseMoveEvent(&unscaled); break;
    }
    // The handler marked the copy, so its answer is carried back for Qt to decide whether the
    // parent gets the event.
    event->setAccepted(unscaled.isAccepted());
}

void ZAMTextView::mousePressEvent(QMouseEvent* event)
{
    passUnscaled(event);
}

void ZAMTextView::mouseMoveEvent(QMouseEvent* event)
{
    passUnscaled(event);
}

void ZAMTextView::mouseReleaseEvent(QMouseEvent* event)
{
    passUnscaled(event);
}

void ZAMTextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    passUnscaled(event);
}

void ZAMTextView::paintScaled()
{
    QPainter painter(viewport());
    painter.scale(m_drawScale, m_drawScale);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    // The clip is in points, after scaling: 300 pixels at scale 1.5 are 200 points.
    context.clip = QRectF(0.0, 0.0, viewport()->width() / m_drawScale, viewport()->height() / m_drawScale);
    const QTextCursor cursor = textCursor();
    // Left unset, the position is -1 and no insertion point is drawn.
    if (hasFocus() && !isReadOnly())
        context.cursorPosition = cursor.position();
    if (cursor.hasSelection()) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = cursor;
        selection.format.setBackground(palette().brush(QPalette::Highlight));
        selection.format.setForeground(palette().brush(QPalette::HighlightedText));
        context.selections.append(selection);
    }
    document()->documentLayout()->draw(&painter, context);
}

void ZAMTextView::paintEvent(QPaintEvent* event)
{
    if (isScaled())
        paintScaled();
    else
        QTextEdit::paintEvent(event);
    // Drawn last, over the text. The painter in paintScaled has ended by now, as a widget takes
    // one active painter at a time.
    QPainter painter(viewport());
    painter.setPen(QPen(frameColor().toQColor(), 0.0));
    painter.setBrush(Qt::NoBrush);
    // An outline reaches one pixel beyond its rectangle's width and height, so both are cut by one
    // to keep the right and bottom edges visible.
    painter.drawRect(viewport()->rect().adjusted(0, 0, -1, -1));
}
