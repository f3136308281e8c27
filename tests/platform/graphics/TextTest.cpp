/*
 * Checks where text lands when it is drawn into a rectangle, first as arithmetic and then in
 * pixels. The arithmetic test feeds plain numbers to verticallyAlignedRect. The drawing tests
 * paint "Hg" on a white canvas, look for the first inked row and compare it with what
 * lineHeightForFont and verticallyAlignedRect predict. The canvases have 72 dpi, where a point is
 * one pixel, so point sizes compare directly with rows.
 */
#include "platform/graphics/Text.h"
#include "platform/graphics/GuiTestSupport.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>

using namespace platform;

namespace {

class TextDrawing : public ::testing::Test {
protected:
    // Qt's fonts and text painting need a GUI application object, so it has to exist before the
    // first drawing test runs.
    static void SetUpTestSuite() { ensureGuiApplication(); }

    static QImage canvas(int width, int height) { return whiteCanvasAt72Dpi(width, height); }

    // The first row from the top with a non-white pixel, -1 when blank.
    static int firstInkedRow(const QImage& image)
    {
        // Rows are the outer loop, so the first hit is the topmost one. A pixel of any shade off
        // pure white counts, faint antialiased edges included.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    return y;
        return -1;
    }
};

TEST(VerticalAlignment, MovesOriginByLineHeight)
{
    struct Case {
        double y, height, lineHeight;
        int alignment;
        double expectedY;
    };
    // Alignment 1 adds half the spare height and 2 adds all of it: height 40 less line height 12
    // leaves 28, so y moves by 14 or 28. The values 0 and 3 leave y alone. A line taller than the
    // rectangle makes the spare height negative, so height 10 moves y by (10 - 12) / 2 = -1.
    const Case cases[] = {
        {0, 40, 12, 1, 14},
        {0, 40, 12, 2, 28},
        {0, 40, 12, 0, 0},
        {0, 40, 12, 3, 0},
        {10, 40, 12, 1, 24},
        {10, 40, 12, 2, 38},
        {0, 10, 12, 1, -1},
        {5, 12, 12, 2, 5},
    };
    for (const auto& c : cases) {
        const Rect r = verticallyAlignedRect(Rect(3, c.y, 50, c.height), c.lineHeight, c.alignment);
        EXPECT_DOUBLE_EQ(r.origin.y, c.expectedY) << "alignment " << c.alignment;
        EXPECT_EQ(r.origin.x, 3);
        EXPECT_EQ(r.size, Size(50, c.height));
    }
}

TEST_F(TextDrawing, LineHeightIsSizePlusDescent)
{
    QImage image = canvas(10, 10);
    const QFont font("DejaVu Sans", 20);
    const double descent = QFontMetricsF(font, &image).descent();
    EXPECT_GT(descent, 0.0);
    EXPECT_NEAR(lineHeightForFont(font, &image), 20.0 + descent, 1e-9);

    // On a 144 dpi device the same font is twice as tall in device units.
    QImage sharp = canvas(10, 10);
    // 5669 dots per metre times 0.0254 is about 144 dpi, twice the canvas's 72.
    sharp.setDotsPerMeterX(5669);
    sharp.setDotsPerMeterY(5669);
    EXPECT_NEAR(lineHeightForFont(font, &sharp), 2 * lineHeightForFont(font, &image), 1.0);

    // A size given in pixels does not scale with the device, so 16 stays 16 even at 144 dpi.
    QFont pixels("DejaVu Sans");
    pixels.setPixelSize(16);
    EXPECT_NEAR(lineHeightForFont(pixels, &sharp), 16.0 + QFontMetricsF(pixels, &sharp).descent(), 1e-9);
    EXPECT_NEAR(lineHeightForFont(labelFontOfSize(10), nullptr), lineHeightForFont(labelFontOfSize(10), &image), 1.0);
}

TEST_F(TextDrawing, AlignmentMovesTheDrawnText)
{
    const Rect rect(0, 0, 120, 80);
    TextAttributes attributes;
    attributes.font = QFont("DejaVu Sans", 14);
    attributes.foregroundColor = Color::colorWithCalibratedRed(1, 0, 0, 1);
    int top[3] = {};
    for (int alignment = 0; alignment < 3; ++alignment) {
        QImage image = canvas(120, 80);
        QPainter painter(&image);
        drawInRectWithAttributesVerticalAlignment(painter, "Hg", rect, attributes, alignment);
        painter.end();
        top[alignment] = firstInkedRow(image);
        ASSERT_GE(top[alignment], 0) << alignment;
        if (alignment == 0) {
            // Drawn in the attributes' colour.
            bool sawRed = false;
            for (int x = 0; x < 120 && !sawRed; ++x)
                for (int y = 0; y < 40 && !sawRed; ++y)
                    sawRed = qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 60;
            EXPECT_TRUE(sawRed);
        }
    }
    QImage probe = canvas(1, 1);
    const double lineHeight = lineHeightForFont(*attributes.font, &probe);
    // Each top row includes the same gap between the line's top and the ink of "Hg", so the
    // subtraction cancels it and leaves the shift alone. One pixel of slack covers whole rows
    // measured against a fractional shift.
    EXPECT_NEAR(top[1] - top[0], (80 - lineHeight) / 2, 1.0);
    EXPECT_NEAR(top[2] - top[0], 80 - lineHeight, 1.0);
}

TEST_F(TextDrawing, DefaultFontIsLabelFontOfSizeTenAndTextIsClipped)
{
    QImage image = canvas(100, 40);
    QPainter painter(&image);
    // Bottom-aligned in a rectangle only 5 high: the rectangle moves up by the line height
    // less 5 and the text is clipped to the moved rectangle.
    const Rect rect(0, 20, 100, 5);
    drawInRectWithAttributesVerticalAlignment(painter, "Hg", rect, TextAttributes(), 2);
    painter.end();
    // With a line height of 12, for example, y becomes 20 + 5 - 12 = 13 and the rectangle ends at
    // 18, so rows 18 to 39 must stay white.
    const Rect aligned = verticallyAlignedRect(rect, lineHeightForFont(labelFontOfSize(10), &image), 2);
    ASSERT_LT(aligned.minY(), 20.0);
    const int top = firstInkedRow(image);
    ASSERT_GE(top, static_cast<int>(std::floor(aligned.minY())));
    for (int y = static_cast<int>(std::ceil(aligned.maxY())); y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
    EXPECT_DOUBLE_EQ(labelFontOfSize(10).pointSizeF(), 10.0);
}

} // namespace
