#pragma once

#include <optional>
#include <string>

#include "conversion/framework/OXMTypes.h"

// The native elements that an import builds from a foreign package, checked before they enter the native
// "content.xml", so that the application's reader of that file reads back every element written.
//
// Numbers must be finite and within the ranges that reader works with, so that NaN, infinity and numbers far
// beyond the page never reach it: "x", "y", "x1", "y1", "x2", "y2" and every coordinate of "points" from
// -32767 to 32767; "width" and "height" from 0 to 32767 (above 0 for "zam:link" and "zam:video");
// "stroke-width" from 0 to 1000 (the reader draws widths below 1 at 1); the angle of "transform" finite.
//
// What that reader needs to take an element at all, each number a decimal ("-" or a digit first, a digit
// last, digits and one point between): "points" of a "zam:polyline" with at least one point (pairs of
// numbers); "x", "y", "width" and "height" of every boxed element ("zam:rectangle", "zam:ellipse",
// "zam:triangle", "zam:image", "zam:text", "zam:link", "zam:video"); "x1", "y1", "x2", "y2" of a "zam:line";
// the picture ("image") of a "zam:image", the text of a "zam:text" and the target ("link") of a "zam:link" or
// "zam:video".

// The attribute that keeps the drawing element (or group) out of the native file, none when it passes.
std::optional<std::string> CNativeRefusedElement(const std::string& elementName, const OXMAttrMap& attributes);

// Whether the text's leading number is a page size the native reader takes: finite, from 1 to 32767.
bool CNativeIsPageSize(const std::string& value);

// The attribute of the root "zam" that is no page size from 1 to 32767 ("width", "height"), none when both
// pass or are not given.
std::optional<std::string> CNativeRefusedPageSize(const OXMAttrMap& attributes);
