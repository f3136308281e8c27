#pragma once

// The drawing-object class names the tool windows hand to the pens as their tools.

inline constexpr const char* kFreeHandClass = "ZAMBezierPath";
inline constexpr const char* kTextClass = "ZAMText";
inline constexpr const char* kEraserClass = "ZAMEraser";
