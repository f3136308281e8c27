#pragma once

// The page label of whiteboard pages: "<page> / <count>", centred, in a bold 24-point font of
// near-black glyphs with a light outline and a soft white glow, so that it reads on any background.
// One drawing serves the label on screen, on page pictures and on printed sheets.

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Geometry.h"

class QPainter;

// The label text of page `pageNumber` (from 1) of `pageCount`, with its font, colour and
// centred paragraph.
platform::AttributedString getPageNumberString(int pageNumber, int pageCount);

// Draws a label of getPageNumberString into the rectangle (y down, one unit a point): the glyphs
// centred horizontally at the top of the rectangle, filled near-black and outlined light over their glow.
void drawPageLabel(QPainter& painter, const platform::AttributedString& label, const platform::Rect& rect);
// Draws the label of page `pageNumber` of `pageCount` into the rectangle.
void drawPageNumberString(QPainter& painter, const platform::Rect& rect, int pageNumber, int pageCount);
