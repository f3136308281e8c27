/*
 * Wraps a tip's text into lines, makes a window just large enough for them and paints them there.
 * The text is measured before the window is made, because the window's size comes from the
 * measured one. Measuring and painting take the same font and line spacing, so what was measured
 * is what gets drawn, on screen as well as in the separate picture. When the owner window closes,
 * the notification goes to the tip's owner, which may destroy the tip during that call.
 */
#include "04_Quillan/Window/ZAMToolTipWindow.h"

#include "platform/ui/QtWindowSystem.h"
#include "platform/ui/WindowSystem.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <cmath>

using platform::Rect;
using platform::Size;

namespace {

// Draws the tip: the background over the whole window, the lines centred one below the other in
// the text area, which starts 2 points below the window's top.
void paintToolTip(QPainter& painter, const std::vector<std::string>& lines, const QSizeF& windowSize)
{
    painter.fillRect(QRectF(QPointF(0, 0), windowSize), ZAMToolTipWindow::lightGrayColor().toQColor());
    painter.setPen(Qt::black);
    painter.setFont(ZAMToolTipWindow::toolTipFont());
    const QFontMetricsF metrics(painter.font());
    // Half of the extra height goes above the text. With a font 14 points high the lines start at
    // 2, 21, 40 and so on, because each step is the height plus the spacing of 5.
    double top = ZAMToolTipWindow::kExtraHeight / 2;
    for (const std::string& line : lines) {
        const double height = metrics.height() + ZAMToolTipWindow::kLineSpacing;
        painter.drawText(QRectF(0, top, windowSize.width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
            QString::fromStdString(line));
        top += height;
    }
}

} // namespace

// The window's content in the Qt backend.
class ZAMToolTipWindow::View : public QWidget {
public:
    explicit View(const ZAMToolTipWindow& owner) : m_owner(owner) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintToolTip(painter, m_owner.lines(), QSizeF(size()));
    }

private:
    // Read again at each paint, so the view must not be painted after its owner is gone; the
    // owner's destructor closes the window for that reason.
    const ZAMToolTipWindow& m_owner;
};

ZAMToolTipWindow::ZAMToolTipWindow(
    const std::string& toolTip, const std::shared_ptr<platform::Window>& ownerWindow, ZAMToolTipOwning& vm)
    : m_ownerWindow(ownerWindow), m_vm(vm)
{
    // The wrapping is fixed in the text: the lines joined with line feeds.
    m_lines = linesFromText(toolTip, m_textSize);
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        m_text += (i ? "\n" : "") + m_lines[i];

    auto description = platform::WindowDescription::make(
        {kClassName}, Rect(0, 0, m_textSize.width + kExtraWidth, m_textSize.height + kExtraHeight));
    // Without an owner window the tip stands at level 1.
    description.level = (ownerWindow ? ownerWindow->level() : 0) + 1;
    description.role = platform::WindowRole::ToolTip;
    description.ignoresMouseEvents = true;
    description.canBecomeKey = false;
    // The system is newer than 10.10: grey, slightly transparent (the yellow look is older systems').
    description.alphaValue = kWindowAlpha;
    auto& system = platform::WindowSystem::shared();
    // Only the Qt backend gets a view that paints the tip; with another one the window has no
    // content from here, and picture() still shows what it would be.
    if (auto* qt = dynamic_cast<platform::QtWindowSystem*>(&system))
        m_window = qt->createWindowWithWidget(std::move(description), std::make_unique<View>(*this));
    else
        m_window = system.createWindow(std::move(description));

    if (ownerWindow) {
        // The plain pointer serves only to compare identities and is never followed, so the
        // observer does not keep the owner window alive.
        const void* owner = ownerWindow.get();
        m_ownerObservation = system.notificationCenter().addObserver(
            platform::kWindowWillCloseNotification, [this, owner](const platform::Notification& notification) {
                if (notification.object == owner)
                    ownerWindowWillClose(notification);
            });
    }
}

ZAMToolTipWindow::~ZAMToolTipWindow()
{
    // The observer's block holds this object's address, so it has to go before the object does.
    m_window->windowSystem().notificationCenter().removeObserver(m_ownerObservation);
    m_window->close();
}

void ZAMToolTipWindow::ownerWindowWillClose(const platform::Notification&)
{
    // The owner drops this window here: nothing of it may be touched afterwards.
    m_vm.hideToolTip();
}

QFont ZAMToolTipWindow::toolTipFont()
{
    return QToolTip::font();
}

std::vector<std::string> ZAMToolTipWindow::linesFromText(const std::string& text, Size& size)
{
    // The size is added to and never reset, so the caller passes one that starts at zero.
    std::vector<std::string> lines;
    const QFont font = toolTipFont();
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Each paragraph of the text is laid out on its own; every line fragment becomes one line.
    for (const QString& paragraph : QString::fromStdString(text).split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        // A line has no extent until its width is set, and the next line starts where this one
        // ended. An empty paragraph still yields one empty line, so blank lines in a tip keep
        // their height.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(kWrapWidth);
            // The space at which a line was wrapped belongs to its fragment; left in, it would
            // shift the centred text.
            lines.push_back(paragraph.mid(line.textStart(), line.textLength()).trimmed().toStdString());
            size.width = std::max(size.width, line.naturalTextWidth());
            size.height += line.height() + kLineSpacing;
        }
        layout.endLayout();
    }
    return lines;
}

platform::Color ZAMToolTipWindow::lightGrayColor()
{
    return platform::Color::colorWithCalibratedWhite(0.925, 1.0);
}

platform::Color ZAMToolTipWindow::lightYellowColor()
{
    return platform::Color::colorWithCalibratedRed(0.97, 0.93, 0.65, 1.0);
}

QImage ZAMToolTipWindow::picture() const
{
    const Size size = m_window->frame().size;
    // Rounded up so that a fractional size is not cut off: 57.3 points give 58 pixels. The
    // window's own transparency is not part of the picture.
    QImage image(static_cast<int>(std::ceil(size.width)), static_cast<int>(std::ceil(size.height)),
        QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintToolTip(painter, m_lines, QSizeF(size.width, size.height));
    return image;
}
