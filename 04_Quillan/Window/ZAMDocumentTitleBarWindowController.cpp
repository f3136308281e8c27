#include "04_Quillan/Window/ZAMDocumentTitleBarWindowController.h"

#include "04_Quillan/App/ZAMScreenManager.h"

#include "platform/graphics/Color.h"

#include <QPainter>

using platform::Rect;

namespace {

std::unique_ptr<ZAMDocumentTitleBarWindowController>& sharedSlot()
{
    static std::unique_ptr<ZAMDocumentTitleBarWindowController> shared;
    return shared;
}

} // namespace

void ZAMDocumentTitlebarView::setTitleString(const std::string& title)
{
    m_title = title;
    update();
}

void ZAMDocumentTitlebarView::drawRect(QPainter& painter, const QRectF&)
{
    const QRectF all(0, 0, width(), height());
    painter.fillRect(all, platform::Color::toolBarBackgroundColor().toQColor());
    painter.setPen(QColor(Qt::darkGray));
    painter.drawLine(QPointF(0, all.height() - 0.5), QPointF(all.width(), all.height() - 0.5));
    painter.setPen(QColor(40, 40, 40));
    QFont font = painter.font();
    font.setPixelSize(13);
    painter.setFont(font);
    painter.drawText(all, Qt::AlignCenter, QString::fromStdString(m_title));
}

ZAMDocumentTitleBarWindowController& ZAMDocumentTitleBarWindowController::sharedWindowController()
{
    auto& shared = sharedSlot();
    if (!shared)
        shared = std::make_unique<ZAMDocumentTitleBarWindowController>();
    return *shared;
}

void ZAMDocumentTitleBarWindowController::releaseSharedWindowController()
{
    sharedSlot().reset();
}

ZAMDocumentTitleBarWindowController::ZAMDocumentTitleBarWindowController()
{
    const Rect frame = ZAMScreenManager::sharedManager().frame();
    const Rect strip(frame.minX(), frame.maxY() - kHeight, frame.width(), kHeight);
    m_window = std::make_unique<ZAMBorderlessWindow>(strip, 0, 0);
    m_window->window().setTitle("DocumentTitleBarWindow");
    m_titlebarView = std::make_unique<ZAMDocumentTitlebarView>(Rect(0, 0, strip.width(), kHeight));
    m_window->contentView().addSubview(*m_titlebarView);
    windowDidLoad();
}

ZAMDocumentTitleBarWindowController::~ZAMDocumentTitleBarWindowController() = default;

void ZAMDocumentTitleBarWindowController::windowDidLoad()
{
    m_window->window().setJoinsAllSpaces(true);
    m_window->setIgnoreVirtualMouseEvent(true);
    m_titlebarView->setupTitlebarView();
    m_window->setIsNoCapture(true);
}

void ZAMDocumentTitleBarWindowController::updateTitlebarSize()
{
    const Rect frame = ZAMScreenManager::sharedManager().frame();
    const Rect strip(frame.minX(), frame.minY() + frame.height() - kHeight, frame.width(), kHeight);
    m_window->setFrame(strip);
    m_titlebarView->setFrame(Rect(0, 0, strip.width(), kHeight));
    m_titlebarView->update();
}
