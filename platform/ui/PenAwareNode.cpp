/*
 * Keeps a tree of views, converts points between a view, its window and the screen, and finds the
 * view under a point. A frame comes from one of three places: the window for a frame view, the
 * widget's geometry for a widget-backed node, else the stored rectangle. Conversions walk the
 * superview chain one step at a time, each step applying one node's frame, flip and scale. Widgets
 * count y downwards, so frames in an unflipped superview are turned over in its height on reading
 * and writing.
 */
#include "platform/ui/PenAwareNode.h"

#include "platform/ui/Coordinates.h"
#include "platform/ui/Window.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace platform {

PenAwareNode::PenAwareNode(QWidget* widget) : m_widget(widget), m_backedByWidget(widget != nullptr)
{
}

PenAwareNode::~PenAwareNode()
{
    removeFromSuperview();
    // The subviews may live on as roots of their own; without this their superview pointers would
    // dangle.
    for (PenAwareNode* subview : m_subviews)
        subview->m_superview = nullptr;
}

Rect PenAwareNode::frame() const
{
    // The window's origin is left out: its place on the screen must not enter base coordinates.
    if (m_window)
        return Rect(Point(), m_window->frame().size);
    if (!m_backedByWidget)
        return m_frame;
    // The QPointer turns null when the widget is destroyed, while m_backedByWidget stays true. The
    // node then reports a default Rect instead of an old m_frame.
    if (!m_widget)
        return Rect();
    const QRect geometry = m_widget->geometry();
    const Rect topDown(geometry.x(), geometry.y(), geometry.width(), geometry.height());
    if (!m_superview || m_superview->isFlipped())
        return topDown;
    // A widget 20 high at y 10 from the top of a superview 100 high gets the frame y 100 - 10 - 20
    // = 70.
    return flipRectInHeight(topDown, m_superview->frame().height());
}

void PenAwareNode::setFrame(const Rect& frame)
{
    if (m_window) {
        // Only the size is taken; the window stays where it is, whatever origin is passed.
        m_window->setFrame(Rect(m_window->frame().origin, frame.size));
        return;
    }
    m_frame = frame;
    if (!m_backedByWidget || !m_widget)
        return;
    const Rect topDown =
        !m_superview || m_superview->isFlipped() ? frame : flipRectInHeight(frame, m_superview->frame().height());
    // Widgets sit on whole pixels, so frame() can differ from what was set: an x of 10.6 reads
    // back as 11.
    m_widget->setGeometry(static_cast<int>(std::lround(topDown.minX())), static_cast<int>(std::lround(topDown.minY())),
        static_cast<int>(std::lround(topDown.width())), static_cast<int>(std::lround(topDown.height())));
}

bool PenAwareNode::isHidden() const
{
    if (!m_backedByWidget || m_window)
        return m_hidden;
    // A node whose widget is gone counts as hidden, which also keeps it out of hitTest().
    if (!m_widget)
        return true;
    // A loose widget that was never shown or hidden is a view not yet in a window, not a hidden one.
    return m_widget->isHidden() &&
        (m_widget->parentWidget() || m_widget->testAttribute(Qt::WA_WState_ExplicitShowHide));
}

void PenAwareNode::setHidden(bool hidden)
{
    m_hidden = hidden;
    if (m_backedByWidget && !m_window && m_widget)
        m_widget->setHidden(hidden);
}

bool PenAwareNode::isHiddenOrHasHiddenAncestor() const
{
    for (const PenAwareNode* node = this; node; node = node->m_superview)
        if (node->isHidden())
            return true;
    return false;
}

void PenAwareNode::addSubview(PenAwareNode& node)
{
    // Adding an ancestor would close a loop, and the walks up the superview chain would never end.
    if (&node == this || isDescendantOf(node))
        return;
    // Must be read before the node leaves its former superview, because a widget's frame is worked
    // out from that superview's flip and height.
    const Rect frame = node.frame();
    node.removeFromSuperview();
    node.m_superview = this;
    m_subviews.push_back(&node);
    if (node.m_backedByWidget && node.m_widget && m_widget) {
        // setParent() hides a widget, so its state is read before and put back after. raise() then
        // matches its place at the end of m_subviews, the front.
        const bool hidden = node.isHidden();
        node.m_widget->setParent(m_widget);
        node.m_widget->setHidden(hidden);
        node.m_widget->raise();
    }
    // A widget's geometry is kept in the new superview's sense.
    if (node.m_backedByWidget)
        node.setFrame(frame);
}

void PenAwareNode::removeFromSuperview()
{
    if (!m_superview)
        return;
    auto& siblings = m_superview->m_subviews;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    m_superview = nullptr;
}

bool PenAwareNode::isDescendantOf(const PenAwareNode& node) const
{
    for (const PenAwareNode* ancestor = this; ancestor; ancestor = ancestor->m_superview)
        if (ancestor == &node)
            return true;
    return false;
}

Window* PenAwareNode::window() const
{
    // Only the root knows the window, so a whole subtree gains or loses it by being added or
    // removed, with no node to update.
    const PenAwareNode* root = this;
    while (root->m_superview)
        root = root->m_superview;
    return root->m_window;
}

Size PenAwareNode::boundsSize() const
{
    // Both sides must be positive; a size with one empty side is ignored as a whole.
    if (m_boundsSize.width > 0 && m_boundsSize.height > 0)
        return m_boundsSize;
    return frame().size;
}

namespace {

// Frame points per bounds unit along one axis; 1 for an empty side.
double scaleOf(double frameLength, double boundsLength)
{
    // The 1 also keeps pointFromSuperview(), which divides by the scale, from dividing by zero.
    return frameLength > 0 && boundsLength > 0 ? frameLength / boundsLength : 1.0;
}

} // namespace

// With a frame at (10, 20) of 100 x 50 and bounds of 200 x 100, both scales are 0.5. In an
// unflipped superview the point (40, 60) becomes (10 + 20, 20 + 30) = (30, 50); if the node itself
// is flipped, localY is (100 - 60) * 0.5 = 20 and the result (30, 40).
Point PenAwareNode::pointToSuperview(Point point) const
{
    const Rect rect = frame();
    const Size own = boundsSize();
    const double sx = scaleOf(rect.width(), own.width);
    const double sy = scaleOf(rect.height(), own.height);
    // localY is measured upwards from the node's bottom edge, in the superview's units.
    const double localY = (isFlipped() ? own.height - point.y : point.y) * sy;
    const double localX = point.x * sx;
    if (m_superview && m_superview->isFlipped())
        return Point(rect.minX() + localX, rect.maxY() - localY);
    return Point(rect.minX() + localX, rect.minY() + localY);
}

Point PenAwareNode::pointFromSuperview(Point point) const
{
    const Rect rect = frame();
    const Size own = boundsSize();
    const double sx = scaleOf(rect.width(), own.width);
    const double sy = scaleOf(rect.height(), own.height);
    // The inverse of pointToSuperview(), but localY is here in the node's own units: for the
    // unflipped example there, (50 - 20) / 0.5 gives back 60.
    const double localY =
        (m_superview && m_superview->isFlipped() ? rect.maxY() - point.y : point.y - rect.minY()) / sy;
    return Point((point.x - rect.minX()) / sx, isFlipped() ? own.height - localY : localY);
}

Point PenAwareNode::convertPointToBase(Point point) const
{
    // The root's own frame is not applied, since its own coordinates already are the base
    // coordinates.
    for (const PenAwareNode* node = this; node->m_superview; node = node->m_superview)
        point = node->pointToSuperview(point);
    return point;
}

Point PenAwareNode::convertPointFromBase(Point point) const
{
    // Collected upwards and applied in reverse: the step next to the root comes first, this node's
    // last.
    std::vector<const PenAwareNode*> chain;
    for (const PenAwareNode* node = this; node->m_superview; node = node->m_superview)
        chain.push_back(node);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        point = (*it)->pointFromSuperview(point);
    return point;
}

Rect PenAwareNode::convertRectToBase(const Rect& rect) const
{
    // A flip on the way can swap the upper and lower corners and a scale changes the size, so both
    // corners are converted, not just the origin.
    return rectWithCorners(convertPointToBase(rect.origin), convertPointToBase(Point(rect.maxX(), rect.maxY())));
}

Rect PenAwareNode::convertRectFromBase(const Rect& rect) const
{
    return rectWithCorners(convertPointFromBase(rect.origin), convertPointFromBase(Point(rect.maxX(), rect.maxY())));
}

Point PenAwareNode::convertPointToScreen(Point point) const
{
    const Point base = convertPointToBase(point);
    const Window* owner = window();
    if (!owner)
        return base;
    return Point(base.x + owner->frame().minX(), base.y + owner->frame().minY());
}

Point PenAwareNode::convertPointFromScreen(Point point) const
{
    if (const Window* owner = window())
        point = Point(point.x - owner->frame().minX(), point.y - owner->frame().minY());
    return convertPointFromBase(point);
}

Rect PenAwareNode::convertRectToScreen(const Rect& rect) const
{
    return rectWithCorners(convertPointToScreen(rect.origin), convertPointToScreen(Point(rect.maxX(), rect.maxY())));
}

Point PenAwareNode::convertPointFromNode(Point point, const PenAwareNode* node) const
{
    return convertPointFromBase(node ? node->convertPointToBase(point) : point);
}

PenAwareNode* PenAwareNode::hitTest(Point pointInSuperview)
{
    if (isHidden())
        return nullptr;
    // A root has no superview to convert from: the point is tested against its bounds and passed
    // on as it is.
    const Rect area = m_superview ? frame() : bounds();
    if (!area.containsPoint(pointInSuperview))
        return nullptr;
    const Point local = m_superview ? pointFromSuperview(pointInSuperview) : pointInSuperview;
    // Searched from the front, so the front-most of overlapping subviews wins. Parts of a subview
    // outside this node are not hit, as the node's own area was tested first.
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it)
        if (PenAwareNode* hit = (*it)->hitTest(local))
            return hit;
    return this;
}

} // namespace platform
