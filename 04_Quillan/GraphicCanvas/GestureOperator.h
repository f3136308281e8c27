#pragma once

// Two touch contacts of one touch unit on a selected object: spreading or pinching resizes the
// operated objects about their centres, turning the fingers turns them. The kind is decided once
// per gesture, by the first drag whose change passes a threshold.

#include "04_Quillan/Graphic/ZAMGraphic.h"

#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <map>

class ZAMVirtualHIDMouse;

class GestureOperator {
public:
    enum GestureType : std::int32_t { Undecided = 0, Resize = 1, Rotate = 2 };

    // A copy of the list, no contacts, undecided.
    explicit GestureOperator(ZAMGraphicList graphics) : m_graphics(std::move(graphics)) {}

    void start(platform::Point point, const ZAMVirtualHIDMouse& pen, std::uint64_t modifier);
    void drag(platform::Point point, const ZAMVirtualHIDMouse& pen, std::uint64_t modifier);
    void end(platform::Point point, const ZAMVirtualHIDMouse& pen, std::uint64_t modifier);
    bool isGestureStart() const { return m_prevPoints.size() == 2; }
    const ZAMGraphicList& childGraphics() const { return m_graphics; }
    // Contact identifier value -> where it was when the gesture started, ascending.
    const std::map<std::int64_t, platform::Point>& prevPoints() const { return m_prevPoints; }
    std::int32_t gestureType() const { return m_gestureType; }

    static double calcPointsLength(platform::Point p, platform::Point q);
    // The direction from q to p in degrees, 0 up and clockwise on the flipped canvas; coincident
    // points keep the last valid direction.
    double calcRotation(platform::Point p, platform::Point q);
    std::int32_t judgmentGestureType();
    void gestureResize();
    void gestureRotate();

private:
    // The current points of the first and the second contact.
    std::pair<platform::Point, platform::Point> currentPair() const;

    ZAMGraphicList m_graphics;
    std::map<std::int64_t, platform::Point> m_prevPoints;
    std::map<std::int64_t, platform::Point> m_currentPoints;
    double m_prevLength = 0.0;
    double m_prevDegree = 0.0;
    std::int32_t m_gestureType = Undecided;
    double m_lastDegree = 0.0;
};

// The angle of (dx, dy) in degrees, 0 up and clockwise on the flipped canvas; none for (0, 0).
std::optional<double> canvasAngleOfDelta(double dx, double dy);
