/*
 * Keeps a borderless window along the top edge of the target frame, with a title view filling it.
 * The view comes from the installed maker, or is the plain view defined here when there is no
 * maker or it returns nothing. The maker is asked during construction, so one installed after the
 * shared controller exists has no effect on it. A later change of the target frame reaches the
 * strip through updateTitlebarSize().
 */
#include "04_Quillan/Window/ZAMDocumentTitleBarWindowController.h"

#include "04_Quillan/App/ZAMScreenManager.h"

#include "platform/graphics/Color.h"

#include <QPainter>

using platform::Rect;

namespace {

// The slot is returned by reference so that it can be filled on first use and emptied again on
// release.
std::unique_ptr<ZAMDocumentTitleBarWindowController>& sharedTitleBarSlot()
{
    static std::unique_ptr<ZAMDocumentTitleBarWindowController> shared;
    return shared;
}

// The title alone, centred on the tool bar's background.
class ZAMPlainTitlebarView : public ZAMDocumentTitlebarViewing {
public:
    using ZAMDocumentTitlebarViewing::ZAMDocumentTitlebarViewing;
    void setTitleString(const std::string& title) override
    {
        m_title = title;
        update();
    }
    void setupTitlebarView() override {}

protected:
    void drawRect(QPainter& painter, const QRectF&) override
    {
        const QRectF all(0, 0, width(), height());
        painter.fillRect(all, platform::Color::toolBarBackgroundColor().toQColor());
        painter.setPen(QColor(Qt::darkGray));
        // Half a point up puts the line on the centre of the last pixel row: y 25.5 in a strip 26
        // high.
        painter.drawLine(QPointF(0, all.height() - 0.5), QPointF(all.width(), all.height() - 0.5));
        painter.setPen(QColor(40, 40, 40));
        QFont font = painter.font();
        font.setPixelSize(13);
        painter.setFont(font);
        painter.drawText(all, Qt::AlignCenter, QString::fromStdString(m_title));
    }

private:
    std::string m_title;
};

ZAMDocumentTitleBarWindowController::TitlebarViewMaker& installedViewMaker()
{
    static ZAMDocumentTitleBarWindowController::TitlebarViewMaker maker;
    return maker;
}

} // namespace

// Replaces the former maker; an empty function brings back the plain view for controllers made
// afterwards.
void ZAMDocumentTitleBarWindowController::setTitlebarViewMaker(TitlebarViewMaker maker)
{
    installedViewMaker() = std::move(maker);
}

ZAMDocumentTitleBarWindowController& ZAMDocumentTitleBarWindowController::sharedWindowController()
{
    auto& shared = sharedTitleBarSlot();
    if (!shared)
        shared = std::make_unique<ZAMDocumentTitleBarWindowController>();
    return *shared;
}

// References obtained earlier dangle after this, and the next sharedWindowController() builds a
// new controller.
void ZAMDocumentTitleBarWindowController::releaseSharedWindowController()
{
    sharedTitleBarSlot().reset();
}

ZAMDocumentTitleBarWindowController::ZAMDocumentTitleBarWindowController()
{
    const Rect frame = ZAMScreenManager::sharedManager().frame();
    // Screen y grows upward, so the strip starts 26 below the top: with maxY 1080 it covers 1054
    // to 1080.
    const Rect strip(frame.minX(), frame.maxY() - kHeight, frame.width(), kHeight);
    m_window = std::make_unique<ZAMBorderlessWindow>(strip, 0, 0);
    m_window->window().setTitle("DocumentTitleBarWindow");
    const Rect viewFrame(0, 0, strip.width(), kHeight);
    if (const TitlebarViewMaker& maker = installedViewMaker())
        m_titlebarView = maker(viewFrame);
    if (!m_titlebarView)
        m_titlebarView = std::make_unique<ZAMPlainTitlebarView>(viewFrame);
    m_window->contentView().addSubview(*m_titlebarView);
    windowDidLoad();
}

// Members are destroyed in reverse order of declaration, so the title view goes while its window
// still exists.
ZAMDocumentTitleBarWindowController::~ZAMDocumentTitleBarWindowController() = default;

void ZAMDocumentTitleBarWindowController::windowDidLoad()
{
    m_window->window().setJoinsAllSpaces(true);
    m_window->setIgnoreVirtualMouseEvent(true);
    // The view is already in the window's content view when it builds its contents.
    m_titlebarView->setupTitlebarView();
    m_window->setIsNoCapture(true);
}

void ZAMDocumentTitleBarWindowController::updateTitlebarSize()
{
    const Rect frame = ZAMScreenManager::sharedManager().frame();
    // The window takes screen coordinates, while the view inside it starts at 0, 0.
    const Rect strip(frame.minX(), frame.minY() + frame.height() - kHeight, frame.width(), kHeight);
    m_window->setFrame(strip);
    m_titlebarView->setFrame(Rect(0, 0, strip.width(), kHeight));
    m_titlebarView->update();
}
