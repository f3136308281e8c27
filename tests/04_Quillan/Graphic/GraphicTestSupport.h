#pragma once

// Helpers shared by the drawing-object tests: log capture, offscreen rendering and pixel
// comparison, and property-dictionary round trips.

#include "04_Quillan/Graphic/ZAMGraphic.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QtGlobal>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace graphic_test {

// Collects the messages logged while it lives.
class LogCapture {
public:
    LogCapture()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    const std::vector<std::string>& lines() const { return m_lines; }
    bool contains(const std::string& text) const
    {
        for (const auto& line : m_lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (s_current)
            s_current->m_lines.push_back(message.toStdString());
    }
    static inline LogCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    std::vector<std::string> m_lines;
};

// A white page of the given size painted by `paint` (antialiased).
inline QImage render(int width, int height, const std::function<void(QPainter&)>& paint)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    paint(painter);
    painter.end();
    return image;
}

inline QImage renderGraphics(int width, int height, const ZAMGraphicList& graphics)
{
    return render(width, height, [&](QPainter& painter) {
        for (const auto& graphic : graphics)
            graphic->draw(painter);
    });
}

// Number of pixels whose channels differ by more than `tolerance`.
inline int differingPixels(const QImage& a, const QImage& b, int tolerance)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance)
                ++count;
        }
    return count;
}

// Number of pixels that are not white.
inline int inkedPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                ++count;
    return count;
}

// Puts the objects through the pasteboard data and checks that every one comes back as an object
// of its class with the same property dictionary, drawn the same on a page of the given size.
inline void expectSameAfterPasteboard(const ZAMGraphicList& graphics, int pageWidth, int pageHeight)
{
    const platform::Bytes data = ZAMGraphic::pasteboardDataFromGraphics(graphics);
    ASSERT_FALSE(data.empty());
    const ZAMGraphicList pasted = ZAMGraphic::graphicsFromPasteboardData(data);
    ASSERT_EQ(pasted.size(), graphics.size());
    for (std::size_t i = 0; i < graphics.size(); ++i) {
        EXPECT_EQ(pasted[i]->className(), graphics[i]->className()) << i;
        EXPECT_EQ(pasted[i]->property(), graphics[i]->property()) << graphics[i]->className() << " " << i;
    }
    EXPECT_EQ(differingPixels(
                  renderGraphics(pageWidth, pageHeight, pasted), renderGraphics(pageWidth, pageHeight, graphics), 0),
        0);
}

} // namespace graphic_test
