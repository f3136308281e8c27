#pragma once

// Whether a path of straight lines and cubic Bézier curves touches or lies inside a rectangle.
// The marquee selection asks drawing objects (and groups their children) whether their outline
// lies inside the marquee. Curves are kept in the power basis and halved recursively until
// their control box is no larger than a tolerance. Rectangles use the predicates of
// platform::Rect (points half-open; containment and intersection need positive sizes).

#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Geometry.h"

// A straight segment: the point at t in 0..1 is (x0 + t*dx, y0 + t*dy).
struct ParamLine {
    double x0 = 0.0, y0 = 0.0;
    double dx = 0.0, dy = 0.0;
};

// A cubic curve: the point at t in 0..1 is p0 + t*c1 + t^2*c2 + t^3*c3.
struct ParamCurve {
    platform::Point p0, c1, c2, c3;
};

// start = the start point, direction = end - start.
void param_line(ParamLine& line, platform::Point start, platform::Point end);

// The power-basis coefficients of the Bézier curve start, controlPoint1, controlPoint2, end.
// Note the order of the arguments: the end point comes before the control points.
void param_curve(ParamCurve& curve, platform::Point start, platform::Point end, platform::Point controlPoint1,
    platform::Point controlPoint2);

// The control box of the curve, never narrower or lower than 1.
void paramCurveBounds(platform::Rect& bounds, const ParamCurve& curve);

// The right half of the curve (t from 0.5 to 1), re-parameterised to 0..1.
void splitParamCurveRight(const ParamCurve& curve, ParamCurve& right);

bool straightLineIntersectsRect(const ParamLine& line, const platform::Rect& rect);

// A tolerance below 1 (or not a number) is taken as 1: control boxes never get smaller than 1,
// so a smaller tolerance would subdivide without end.
bool curvedLineIntersectsRect(const ParamCurve& curve, double tolerance, const platform::Rect& rect);
bool curvedLineInsideRect(const ParamCurve& curve, double tolerance, const platform::Rect& rect);

// Does any element of the path touch the rectangle; curves are tested at a tolerance of the
// path's line width + 1. The body of ZAMGraphic::intersectsRectWithBezier.
bool intersectsRectWithBezier(const platform::Rect& rect, const platform::BezierPath& path);

// Does the path lie in the rectangle, curves tested with the object's stroke width as
// tolerance. The body of ZAMGraphic::containPathPointInRectPath.
bool containPathPointInRectPath(const platform::Rect& rect, const platform::BezierPath& path, double strokeWidth);
