#pragma once

#include "platform/graphics/Geometry.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace platform {

class Window;

// A view in a window's tree of views, as pen input and layout rules see it: a frame in its
// superview, a flipped flag, subviews back to front, and conversions to the window and the
// screen. A node is a plain object (tests) or is backed by a widget (the application), whose
// geometry and visibility it then reads and writes, so target search and layout rules run the
// same headless. The root of every window is its frame view (Window::frameView()).
//
// Coordinates follow the views they belong to: a node's own coordinates have their origin at its
// bottom left with y up, or at its top left with y down when it is flipped; a frame is given in
// the superview's coordinates. A window's base coordinates are its frame view's (origin at the
// window's bottom left, y up); screen coordinates have their origin at the bottom left of the
// main screen.
//
// Nodes do not own each other: a node leaves its superview and lets its subviews go when it is
// destroyed. Main thread only.
class PenAwareNode {
public:
    PenAwareNode() = default;
    // A node backed by the widget: frame and visibility are the widget's. A widget-backed node
    // added to a widget-backed superview makes the widget a child of the superview's widget.
    explicit PenAwareNode(QWidget* widget);
    virtual ~PenAwareNode();
    PenAwareNode(const PenAwareNode&) = delete;
    PenAwareNode& operator=(const PenAwareNode&) = delete;

    // --- Geometry -----------------------------------------------------------------------------
    // In the superview's coordinates; a frame view's frame is the window's size at (0, 0).
    Rect frame() const;
    void setFrame(const Rect& frame);
    // The node's own rectangle: its bounds size at (0, 0).
    Rect bounds() const { return Rect(Point(), boundsSize()); }
    // The size of the node's own coordinates: its frame size unless set. Another size scales what
    // the node holds to its frame (a canvas that works in page units inside a smaller window).
    Size boundsSize() const;
    // An empty size makes the bounds follow the frame again.
    void setBoundsSize(Size size) { m_boundsSize = size; }
    virtual bool isFlipped() const { return m_flipped; }
    void setFlipped(bool flipped) { m_flipped = flipped; }

    bool isHidden() const;
    void setHidden(bool hidden);
    bool isHiddenOrHasHiddenAncestor() const;

    // --- Tree ---------------------------------------------------------------------------------
    PenAwareNode* superview() const { return m_superview; }
    // Back to front.
    const std::vector<PenAwareNode*>& subviews() const { return m_subviews; }
    // Adds the node in front of the other subviews; it leaves its former superview.
    void addSubview(PenAwareNode& node);
    void removeFromSuperview();
    bool isDescendantOf(const PenAwareNode& node) const;
    // The window of the tree's root; none for a node outside any window.
    Window* window() const;
    QWidget* widget() const { return m_widget; }

    // --- Conversions --------------------------------------------------------------------------
    // Between the node's coordinates and the window's base coordinates.
    Point convertPointToBase(Point point) const;
    Point convertPointFromBase(Point point) const;
    Rect convertRectToBase(const Rect& rect) const;
    Rect convertRectFromBase(const Rect& rect) const;
    // Between the node's coordinates and screen coordinates (through its window's frame; a node
    // outside any window takes its base coordinates as screen coordinates).
    Point convertPointToScreen(Point point) const;
    Point convertPointFromScreen(Point point) const;
    Rect convertRectToScreen(const Rect& rect) const;
    // From another node of the same window (none: the window's base coordinates).
    Point convertPointFromNode(Point point, const PenAwareNode* node) const;

    // --- Hit testing --------------------------------------------------------------------------
    // The front-most visible node under the point (given in the superview's coordinates, in this
    // node's own for a frame view): the deepest subview that contains it, else this node; none
    // when the point lies outside this node or the node is hidden. The frame's edges at its
    // smaller coordinates belong to it, those at its larger ones do not (Rect::containsPoint).
    virtual PenAwareNode* hitTest(Point pointInSuperview);

private:
    friend class Window;
    // Between the node's coordinates and its superview's.
    Point pointToSuperview(Point point) const;
    Point pointFromSuperview(Point point) const;

    QPointer<QWidget> m_widget;
    bool m_backedByWidget = false;
    Rect m_frame;
    Size m_boundsSize;
    bool m_flipped = false;
    bool m_hidden = false;
    PenAwareNode* m_superview = nullptr;
    std::vector<PenAwareNode*> m_subviews;
    // Set for a window's frame view.
    Window* m_window = nullptr;
};

} // namespace platform
