/*
 * Holds rich text in a turnable box and takes it through creation, drawing, hit testing, undo and
 * in-place editing. m_contents is the text; while a view is attached, its changes arrive through
 * editingViewDidChangeText, and finalizeEditingView takes the text a last time, fits the box and
 * lets the view go. Hit tests on a clear background use line frames computed from text and bounds,
 * cached until reset or rebuilt. For text changes to enter an undo record, prepareOperaion must
 * come before the change and endOperation after it.
 */
#include "04_Quillan/Graphic/ZAMText.h"

#include "04_Quillan/Graphic/ZAMGraphicArchiving.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/graphics/ContentArchiving.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <atomic>

using platform::AttributedString;
using platform::Color;
using platform::Point;
using platform::Rect;
using platform::Size;
using platform::Value;

namespace {

// Not owned: whoever installs a manager must replace it or set null before destroying it, since
// targetFrame calls through this pointer.
std::atomic<ZAMScreenFrameProviding*> sharedScreenManager {nullptr};

// A line counts as inside the box when it ends no further than this below the box's bottom.
constexpr double kLineFitTolerance = 0.5;

Color fixedBlack()
{
    return Color::colorWithCalibratedRed(0.0, 0.0, 0.0, 1.0);
}

// The target frame of the screen manager; without one, the primary screen, else the superview.
Rect targetFrame(const Rect& superviewBounds)
{
    if (ZAMScreenFrameProviding* manager = ZAMScreenFrameProviding::sharedManager())
        return manager->frame();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return Rect::fromQRectF(QRectF(screen->geometry()));
    return superviewBounds;
}

// Just these four count; a no-break space, for example, is still treated as a glyph and widens its
// line's frame.
bool isSpaceLike(QChar c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

} // namespace

ZAMScreenFrameProviding* ZAMScreenFrameProviding::sharedManager()
{
    return sharedScreenManager.load();
}

void ZAMScreenFrameProviding::setSharedManager(ZAMScreenFrameProviding* manager)
{
    sharedScreenManager.store(manager);
}

ZAMText::ZAMText()
{
    // The overrides ignore their arguments, so passing no colour still sets black.
    setStrokeColor(std::nullopt);
    setFillColor(std::nullopt);
    setStrokeWidth(1.0);
}

ZAMText::~ZAMText()
{
    // The views are not owned and may outlive the text. detachEditingView is not used here because
    // it erases from the list this loop walks.
    for (ZAMTextEditingView* view : m_editingViews)
        view->detachFromText();
}

Color ZAMText::knobColor()
{
    return Color::colorWithCalibratedWhite(0.33, 1.0);
}

Color ZAMText::selectedControlColor()
{
    return Color::colorWithCalibratedRed(0.70, 0.84, 1.0, 1.0);
}

void ZAMText::copyInto(ZAMGraphic& copy) const
{
    // Editing views and the undo snapshot stay behind, so the copy starts with no view attached.
    // The cached frames may go along because they belong to the same text and bounds.
    ZAMRectanglePath::copyInto(copy);
    auto& text = static_cast<ZAMText&>(copy);
    text.m_creating = m_creating;
    text.m_editting = m_editting;
    text.m_beginningSize = m_beginningSize;
    text.m_contents = m_contents;
    text.m_cachedCharFrames = m_cachedCharFrames;
    text.m_backgroundColor = m_backgroundColor;
}

void ZAMText::setStrokeWidth(double)
{
    ZAMRectanglePath::setStrokeWidth(1.0);
}

void ZAMText::setStrokeColor(std::optional<Color>)
{
    ZAMRectanglePath::setStrokeColor(fixedBlack());
}

void ZAMText::setFillColor(std::optional<Color>)
{
    ZAMRectanglePath::setFillColor(fixedBlack());
}

void ZAMText::followBounds(const Rect& rect)
{
    for (ZAMTextEditingView* view : m_editingViews)
        view->setFrame(rect);
}

void ZAMText::updateBounds(Point point)
{
    ZAMRectanglePath::updateBounds(point);
    followBounds(m_bounds);
}

void ZAMText::resize(const Rect& rect)
{
    ZAMRectanglePath::resize(rect);
    followBounds(rect);
}

bool ZAMText::hitTestRectangleFromRadiusDivLines(Point point, Point, double radius, int) const
{
    if (!sizesRaisedToOne(m_bounds).insetBy(-radius, -radius).containsPoint(point))
        return false;
    if (m_backgroundColor != Color::clearColor())
        return true;
    // An empty text has its whole bounds among the frames, so it can be hit anywhere in the box
    // even with a clear background.
    return std::any_of(charFrames().begin(), charFrames().end(),
        [&](const Rect& frame) { return frame.insetBy(-radius, -radius).containsPoint(point); });
}

int ZAMText::hitTestRadius(Point point, double radius) const
{
    const int hit = ZAMRectanglePath::hitTestRadius(point, radius);
    if (hit != 12)
        return hit;
    // The rectangle's test above took the page point and undid the rotation itself; the text's own
    // test expects an unturned point, so it is converted only now.
    const Point local = counterTransform().transformPoint(point);
    return hitTestRectangleFromRadiusDivLines(local, local, strokeWidth() / 2.0, 0) ? 12 : 0;
}

std::optional<ZAMGraphicList> ZAMText::erasePrePtRadius(Point point, Point prePoint, double radius)
{
    if (!ZAMRectanglePath::erasePrePtRadius(point, prePoint, radius))
        return std::nullopt;
    const platform::AffineTransform back = counterTransform();
    return removedWholeWhen(
        hitTestRectangleFromRadiusDivLines(back.transformPoint(point), back.transformPoint(prePoint), radius, 0));
}

void ZAMText::prepareOperaion()
{
    ZAMRectanglePath::prepareOperaion();
    m_operationPrepared = true;
    // Kept as an optional, so undo can tell a text that was never made from an empty one.
    m_preOperateContents = m_contents;
    m_preOperateBackgroundColor = m_backgroundColor;
}

std::optional<ZAMUndoRecord> ZAMText::endOperation()
{
    // Rebuilt even when nothing is recorded, so that later hit tests see the text and bounds the
    // operation left behind.
    cacheCharFrames();
    ZAMUndoRecord record = ZAMRectanglePath::endOperation().value_or(ZAMUndoRecord {});
    if (m_operationPrepared) {
        // A text that was never made counts as empty, so text typed into it can be undone.
        const AttributedString empty;
        const bool textChanged = m_preOperateContents.value_or(empty) != m_contents.value_or(empty);
        const bool backgroundChanged = m_preOperateBackgroundColor != m_backgroundColor;
        if (textChanged || backgroundChanged) {
            // The optional itself is archived: if there was no text before, setProperty reads back
            // none and hasContents is false again.
            record.values[ZAMTextProperty::text] =
                Value(platform::KeyedArchiver::archivedDataWithRootObject(m_preOperateContents));
            record.values[ZAMTextProperty::backgroundColor] =
                ZAMGraphicArchiving::archivedColor(m_preOperateBackgroundColor);
        }
    }
    // The snapshot serves one operation; a second call without prepareOperaion can report only
    // what the base finds.
    m_operationPrepared = false;
    m_preOperateContents.reset();
    m_preOperateBackgroundColor.reset();
    if (record.empty())
        return std::nullopt;
    return record;
}

void ZAMText::beginCreating(Point point)
{
    ZAMRectanglePath::beginCreating(point);
    m_creating = true;
}

void ZAMText::dragCreating(Point point)
{
    ZAMRectanglePath::dragCreating(point);
    m_creating = true;
}

void ZAMText::endCreating(Point point)
{
    ZAMRectanglePath::endCreating(point);
    m_creating = false;
}

void ZAMText::draw(QPainter& painter)
{
    painter.save();
    painter.setWorldTransform(transform().toQTransform(), true);
    const QRectF box = m_bounds.toQRectF();
    if (m_creating) {
        painter.setPen(QPen(knobColor().toQColor(), 1.0));
        painter.setBrush(Qt::NoBrush);
        // The inset of half a unit keeps the pen of width 1, which is centred on its line, inside
        // the box.
        painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.fillRect(box, selectedControlColor().colorWithAlphaComponent(0.3).toQColor());
    } else if (!m_editting) {
        // Set after the transform, so the clip turns with the box; intersecting keeps the clip the
        // caller had set.
        painter.setClipRect(box, Qt::IntersectClip);
        painter.fillRect(box, m_backgroundColor.toQColor());
        if (m_contents && !m_contents->empty())
            m_contents->drawInRect(painter, m_bounds);
    }
    painter.restore();
}

void ZAMText::transformHandlePoint(HandlePoints& points) const
{
    if (!m_editting) {
        ZAMRectanglePath::transformHandlePoint(points);
        return;
    }
    // The stroke width is fixed at 1, so the first term adds 0.5 on each side.
    const double margin = strokeWidth() / 2.0 + ZAMGraphicHandleMargin / scaleDivisor();
    transformHandlePointBoundsTransform(
        points, Rect(m_bounds.origin, m_beginningSize).insetBy(-margin, -margin), transform());
}

void ZAMText::setProperty(const Value::Dictionary& property)
{
    if (const Value* text = ZAMGraphicArchiving::entry(property, ZAMTextProperty::text)) {
        if (const platform::Bytes* data = text->asData()) {
            // There are two levels of optional. The outer one is empty when the data cannot be
            // read, and the old text stays; an empty inner one is a valid archive of no text and
            // clears m_contents.
            if (auto contents =
                    platform::KeyedUnarchiver::unarchivedObjectOfClass<std::optional<AttributedString>>(*data, nullptr))
                m_contents = std::move(*contents);
        }
    }
    if (const Value* colour = ZAMGraphicArchiving::entry(property, ZAMTextProperty::backgroundColor)) {
        // Likewise, an unreadable colour changes nothing, while an archived absence of colour
        // becomes the clear colour.
        if (auto background = ZAMGraphicArchiving::unarchivedColor(*colour))
            m_backgroundColor = background->value_or(Color::clearColor());
    }
    ZAMRectanglePath::setProperty(property);
    // The frames follow the text and bounds now in place (an undo record may move the text).
    m_cachedCharFrames.reset();
}

Value::Dictionary ZAMText::property() const
{
    Value::Dictionary property = ZAMRectanglePath::property();
    property[ZAMTextProperty::text] = Value(platform::KeyedArchiver::archivedDataWithRootObject(m_contents));
    property[ZAMTextProperty::backgroundColor] = ZAMGraphicArchiving::archivedColor(m_backgroundColor);
    return property;
}

Size ZAMText::naturalSize() const
{
    if (!m_contents)
        return Size();
    return m_contents->boundingSizeForWidth(m_bounds.width());
}

void ZAMText::makeNaturalSize()
{
    // The origin stays. A text that was never made measures 0 x 0, so the box collapses.
    m_bounds.size = naturalSize();
}

AttributedString& ZAMText::contents()
{
    // Changes made through the returned reference do not reset the cached frames; call
    // cacheCharFrames afterwards so that hit tests follow.
    if (!m_contents)
        m_contents.emplace();
    return *m_contents;
}

void ZAMText::setContents(AttributedString text)
{
    m_contents = std::move(text);
    m_cachedCharFrames.reset();
    for (ZAMTextEditingView* view : m_editingViews)
        view->setAttributedString(*m_contents);
}

const AttributedString& ZAMText::scriptingContents()
{
    willChangeScriptingContents();
    didChangeScriptingContents();
    return contents();
}

void ZAMText::setScriptingContents(const AttributedString& text)
{
    willChangeScriptingContents();
    setContents(text);
    didChangeScriptingContents();
}

void ZAMText::editingViewDidChangeText(const ZAMTextEditingView& view)
{
    // Stored directly rather than through setContents, which would push the text back into the
    // view that has just changed it.
    m_contents = view.attributedString();
    m_cachedCharFrames.reset();
}

Rect ZAMText::editingViewFrame(const Rect& superviewBounds) const
{
    const Rect bounds = m_bounds;
    const Rect screen = targetFrame(superviewBounds);
    // The view stays inside the target frame; vertically the frame's height is the limit (the
    // screens of the target frame stand side by side with a common top).
    const double x = std::max(0.0, std::min(bounds.minX(), screen.minX() + screen.width() - bounds.width()));
    // With a frame height of 800, a box 100 high at y 750 is placed at 700. A box higher than the
    // frame gives a negative limit and is placed at 0.
    const double y = std::max(0.0, std::min(bounds.minY(), screen.height() - bounds.height()));
    return Rect(x, y, bounds.width(), bounds.height());
}

void ZAMText::detachEditingView(ZAMTextEditingView& view)
{
    view.detachFromText();
    std::erase(m_editingViews, &view);
}

void ZAMText::finalizeEditingView(ZAMTextEditingView& view)
{
    // A view already detached, or editing another object, must not overwrite this text; the
    // remaining steps run all the same.
    if (view.attachedText().get() == this)
        m_contents = view.attributedString();
    m_cachedCharFrames.reset();

    const Size natural = naturalSize();
    // The box only grows, and only in height: a text shorter than the beginning size leaves it
    // alone.
    if (natural.height > m_beginningSize.height)
        m_bounds.size.height = natural.height;

    // Keep the turned top-left corner where it was drawn: the corner is the centre plus the
    // half-size offset turned by the rotation `transform` draws with, and the centre moved with
    // the size.
    platform::AffineTransform turn;
    turn.rotateByDegrees(static_cast<double>(rotate()));
    const double bw = m_beginningSize.width / 2.0;
    const double bh = m_beginningSize.height / 2.0;
    const double cw = m_bounds.width() / 2.0;
    const double ch = m_bounds.height() / 2.0;
    // Example: 100 x 40 grown to 100 x 60 and turned by 180 degrees. The corner offsets become
    // (50, 20) and (50, 30), so the box moves by (0, -20). Unturned, the terms cancel and nothing
    // moves.
    const Point before = turn.transformPoint(Point(-bw, -bh));
    const Point after = turn.transformPoint(Point(-cw, -ch));
    moveTo(Point(before.x - after.x + bw - cw, before.y - after.y + bh - ch));

    m_backgroundColor = view.textBGColor();
    detachEditingView(view);
    // From here draw shows the text again and the handles follow the real bounds.
    m_editting = false;
}

void ZAMText::cacheCharFrames()
{
    m_cachedCharFrames = buildCharFrames();
}

const std::vector<Rect>& ZAMText::charFrames() const
{
    // Fills the cache from a const method, so calls from several threads need a lock. The returned
    // reference holds until the next reset or rebuild.
    if (!m_cachedCharFrames)
        m_cachedCharFrames = buildCharFrames();
    return *m_cachedCharFrames;
}

std::vector<Rect> ZAMText::buildCharFrames() const
{
    if (!m_contents || m_contents->empty())
        return {Rect(), m_bounds};
    const QString& characters = m_contents->qString();
    std::vector<Rect> frames;
    Rect line;
    Rect frame;
    // Boxes come relative to the text's layout. A line ending at 50.4 in a box 50 high still
    // counts, one ending at 50.6 is left out.
    for (const platform::CharacterBox& box : m_contents->characterBoxesForWidth(m_bounds.width())) {
        // Spaces at a line's ends therefore do not widen its frame, while gaps between words are
        // covered by the union of their neighbours.
        if (isSpaceLike(characters.at(static_cast<qsizetype>(box.index))))
            continue;
        // Lines below the box are not laid out in it and show nothing.
        if (box.lineRect.maxY() > m_bounds.height() + kLineFitTolerance)
            continue;
        const Rect glyph = box.glyphRect.offsetBy(m_bounds.minX(), m_bounds.minY());
        // An all-zero line means no glyph has been taken yet. The line rectangle, left without the
        // page offset, serves only to tell when a new line starts.
        if (line == Rect()) {
            line = box.lineRect;
            frame = glyph;
        } else if (box.lineRect == line) {
            frame = frame.unionWith(glyph);
        } else {
            frames.push_back(frame);
            line = box.lineRect;
            frame = glyph;
        }
    }
    // The loop stores a line only when the next one starts, so the last is added here. A text of
    // spaces alone yields one zero rectangle.
    frames.push_back(frame);
    return frames;
}
