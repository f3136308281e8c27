#pragma once

// The page label drawn at the bottom of whiteboard pages: "<page> / <count>", centred, in a
// bold 24-point font of near-black glyphs with a light outline, so that it reads on any
// background.

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Geometry.h"

class QPainter;

// The label text of page `pageNumber` (from 1) of `pageCount`, with its font, colour and
// centred paragraph.
platform::AttributedString getPageNumberString(int pageNumber, int pageCount);

// Draws the label into the rectangle (page coordinates, y down): the outlined glyphs centred
// horizontally at the top of the rectangle.
void drawPageNumberString(QPainter& painter, const platform::Rect& rect, int pageNumber, int pageCount);
