#pragma once

#include <optional>
#include <string>

#include "conversion/framework/OXMTypes.h"

// The numbers of the native elements that an import builds from a foreign package, checked before they
// enter the native "content.xml": each must be finite and within the ranges that the application's reader
// of that file works with, so that NaN, infinity and numbers far beyond the page never reach it. A value is
// read as its leading number; a text without one is left to that reader, which reports it.
//
// Drawing elements: "x", "y", "x1", "y1", "x2", "y2" and every coordinate of "points" from -32767 to 32767;
// "width" and "height" from 0 to 32767 (above 0 for "zam:link" and "zam:video"); "stroke-width" from 0 to
// 1000 (the reader draws widths below 1 at 1); the angle of "transform" finite.

// The attribute that keeps the drawing element (or group) out of the native file, none when its numbers pass.
std::optional<std::string> CNativeRefusedNumber(const std::string& elementName, const OXMAttrMap& attributes);

// Whether the text's leading number is a page size the native reader takes: finite, from 1 to 32767.
bool CNativeIsPageSize(const std::string& value);

// The attribute of the root "zam" that is no page size from 1 to 32767 ("width", "height"), none when both
// pass or are not given.
std::optional<std::string> CNativeRefusedPageSize(const OXMAttrMap& attributes);
