#pragma once

// What the ellipse, rectangle and triangle share: creation by dragging from one corner of the
// bounds to the opposite one. The start point and the present drag point serve only while the
// object is being created; with the keep-aspect mark the ellipse and the rectangle become a
// circle and a square.

#include "04_Quillan/Graphic/ZAMGraphic.h"

class ZAMDraggedShape : public ZAMGraphic {
public:
    // Both points become the point, the bounds (x, y, 1, 1).
    void beginCreating(platform::Point point) override;
    // Nothing when the point repeats the drag point; otherwise the point (constrained to a
    // square when the shape follows the keep-aspect mark) becomes the drag point and the bounds
    // the box of the start point and it.
    void dragCreating(platform::Point point) override;
    void endCreating(platform::Point point) override;
    // The bounds become the box of the start point and the point, sizes below 1 raised to 1.
    virtual void updateBounds(platform::Point point);
    // The drag point moved so that the box becomes a square: the larger extent wins and the
    // square grows into the quadrant of the drag (straight down goes left, sideways goes up).
    static platform::Point updatePointToFixedAspectToPoint(platform::Point start, platform::Point point);

    platform::Point fromPoint() const { return m_fromPoint; }
    platform::Point toPoint() const { return m_toPoint; }

    // The box of two points; with `atLeastOne`, a width or height below 1 is raised to 1.
    static platform::Rect dragBounds(platform::Point start, platform::Point drag, bool atLeastOne);
    // The rectangle with a width or height below 1 raised to 1.
    static platform::Rect sizesRaisedToOne(const platform::Rect& rect);

protected:
    void copyInto(ZAMGraphic& copy) const override;
    virtual bool followsFixedAspect() const { return true; }

    platform::Point m_fromPoint;
    platform::Point m_toPoint;
};
