/*
 * Fills the title bar with two labels, an icon and a title, each wrapped in a node that places it.
 * The full title stays in m_title while the label holds a copy cut to its current width, so
 * updateTitleField runs again after a new title or a new width. setupTitlebarView makes the
 * labels; until then a title is just stored and resizing moves nothing.
 */
#include "04_Quillan/ToolBar/ZAMDocumentTitlebarView.h"

#include "04_Quillan/ToolBar/ZAMInfoPanel.h"
#include "04_Quillan/ToolBar/ZAMPresentationToolServices.h"

#include "platform/graphics/Color.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

using platform::Rect;

ZAMDocumentTitlebarView::ZAMDocumentTitlebarView(
    const Rect& frame, std::shared_ptr<ZAMPresentationToolServices> services)
    : ZAMDocumentTitlebarViewing(frame),
      m_services(services ? std::move(services) : std::make_shared<ZAMPresentationToolServices>())
{
}

ZAMDocumentTitlebarView::~ZAMDocumentTitlebarView()
{
    // Each node was made from a raw pointer to its label, so the node goes before the label.
    m_titleNode.reset();
    m_titleField.reset();
    m_iconNode.reset();
    m_iconView.reset();
}

void ZAMDocumentTitlebarView::installAsTitlebarView()
{
    ZAMDocumentTitleBarWindowController::setTitlebarViewMaker(
        [](const Rect& frame) -> std::unique_ptr<ZAMDocumentTitlebarViewing> {
            return std::make_unique<ZAMDocumentTitlebarView>(frame);
        });
}

void ZAMDocumentTitlebarView::setupTitlebarView()
{
    // The icon label is the sign that setup has run; a second call would otherwise make all labels
    // and nodes anew.
    if (m_iconView)
        return;
    m_iconView = std::make_unique<QLabel>();
    if (const auto icon = m_services->imageNamed(mainApplicationInformation()["CFBundleIconFile"]))
        m_iconView->setPixmap(QPixmap::fromImage(icon->bitmap())
                                  .scaled(static_cast<int>(kIconSide), static_cast<int>(kIconSide), Qt::KeepAspectRatio,
                                      Qt::SmoothTransformation));
    m_iconNode = std::make_unique<platform::PenAwareNode>(m_iconView.get());
    m_iconNode->setFrame(Rect(kInset, kInset, kIconSide, kIconSide));
    addSubview(*m_iconNode);

    m_titleField = std::make_unique<QLabel>();
    m_titleField->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_titleField->setTextInteractionFlags(Qt::NoTextInteraction);
    m_titleNode = std::make_unique<platform::PenAwareNode>(m_titleField.get());
    const double x = kInset + kIconSide + kInset;
    // The field starts at 4 + 16 + 4 = 24, so a target frame 800 wide leaves 800 - 24 - 4 - 32 =
    // 740 for it.
    m_titleNode->setFrame(Rect(x, kInset, m_services->targetFrame().width() - x - kInset - kRightRoom, kIconSide));
    addSubview(*m_titleNode);
    updateTitleField();
}

void ZAMDocumentTitlebarView::setTitleString(const std::string& title)
{
    m_title = title;
    updateTitleField();
    update();
}

void ZAMDocumentTitlebarView::updateTitleField()
{
    if (!m_titleField)
        return;
    // The cut depends on the label's width, so callers that change the frame do so before calling
    // this.
    const QFontMetrics metrics(m_titleField->font());
    m_titleField->setText(metrics.elidedText(QString::fromStdString(m_title), Qt::ElideRight, m_titleField->width()));
}

std::string ZAMDocumentTitlebarView::displayedTitle() const
{
    return m_titleField ? m_titleField->text().toStdString() : std::string();
}

Rect ZAMDocumentTitlebarView::titleFieldFrame() const
{
    return m_titleNode ? m_titleNode->frame() : Rect();
}

bool ZAMDocumentTitlebarView::hasIcon() const
{
    return m_iconView && !m_iconView->pixmap().isNull();
}

void ZAMDocumentTitlebarView::resizeEvent(QResizeEvent* event)
{
    ZAMDocumentTitlebarViewing::resizeEvent(event);
    // The title field grows and shrinks with the view's width.
    if (m_titleNode) {
        const double x = kInset + kIconSide + kInset;
        // Below a width of 60 the difference turns negative and is held at 0: a width of 50 would
        // give -10.
        m_titleNode->setFrame(Rect(x, kInset, std::max(0.0, width() - x - kInset - kRightRoom), kIconSide));
        updateTitleField();
    }
}

void ZAMDocumentTitlebarView::drawRect(QPainter& painter, const QRectF&)
{
    const QRectF all(0, 0, width(), height());
    painter.fillRect(all, platform::Color::titleBarBackgroundColor().toQColor());
    painter.setPen(QPen(platform::Color::titleBarFrameColor().toQColor(), 1));
    painter.setBrush(Qt::NoBrush);
    // Half a point inward puts the middle of the 1-wide line inside the edge, so the whole line
    // stays within the view.
    painter.drawRect(all.adjusted(0.5, 0.5, -0.5, -0.5));
}

bool ZAMDocumentTitlebarView::hitTestLocation(ZAMVirtualHIDMouse&, platform::Point location)
{
    if (isHiddenOrHasHiddenAncestor())
        return false;
    return convertRectToScreen(bounds()).containsPoint(location);
}
