/*
 * Builds the row of page buttons and the page label, draws the buttons' pictures and cuts the
 * window to the pixels the controls draw. The constructor makes the buttons, groups them in two
 * views and then places everything once; later frames and placements go through the same layout.
 * Each layout and each change of a button's enabled state ends by computing the window's mask
 * again, because the mask is a snapshot of the drawn controls. Clicks are passed to the actions
 * set from outside, and the same actions supply the document whose pages decide which buttons are
 * enabled.
 */
#include "04_Quillan/Window/ZAMWBOperationAreaWindowController.h"

#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMPageNumberString.h"
#include "04_Quillan/Window/ZAMAlert.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

using platform::Rect;

namespace {

// Sizes in points. The page group holds five buttons, the label and six gaps: 5 * 40 + 6 * 8 + 140
// = 388 wide.
constexpr double kButtonSize = 40.0;
constexpr double kButtonGap = 8.0;
constexpr double kLabelWidth = 140.0;
constexpr double kMargin = 20.0;

// One slot for both making and releasing the shared instance. After a release the next use makes a
// new controller with no actions set, and references to the old one are no longer valid.
std::unique_ptr<ZAMWBOperationAreaWindowController>& sharedOperationAreaSlot()
{
    static std::unique_ptr<ZAMWBOperationAreaWindowController> shared;
    return shared;
}

// The glyph of a control in a 40 x 40 picture (top-left coordinates).
void drawGlyph(QPainter& painter, const std::string& name)
{
    // A name not listed here leaves the path empty, so the picture shows only the button's face.
    QPainterPath path;
    if (name == "Prev") {
        path.moveTo(25, 10);
        path.lineTo(13, 20);
        path.lineTo(25, 30);
    } else if (name == "Next") {
        path.moveTo(15, 10);
        path.lineTo(27, 20);
        path.lineTo(15, 30);
    } else if (name == "NewPage") {
        path.addRect(11, 8, 18, 24);
        path.moveTo(20, 14);
        path.lineTo(20, 26);
        path.moveTo(14, 20);
        path.lineTo(26, 20);
    } else if (name == "InsertImage") {
        path.addRect(8, 10, 24, 20);
        path.moveTo(10, 27);
        path.lineTo(17, 19);
        path.lineTo(22, 24);
        path.lineTo(26, 20);
        path.lineTo(30, 27);
        path.addEllipse(QPointF(14, 15), 2, 2);
    } else if (name == "SelectBG") {
        path.addRect(9, 9, 22, 22);
        // Grid lines at 14, 19, 24 and 29, in both directions.
        for (int line = 14; line < 31; line += 5) {
            path.moveTo(line, 9);
            path.lineTo(line, 31);
            path.moveTo(9, line);
            path.lineTo(31, line);
        }
    } else if (name == "PageListOpen" || name == "PageListClose") {
        for (int row = 0; row < 3; ++row)
            path.addRect(9, 9 + row * 8, 8, 6);
        // The two page-list glyphs differ only in the arrow beside the three small pages: it
        // points right to open and left to close.
        const bool open = name == "PageListOpen";
        path.moveTo(open ? 22 : 31, 14);
        path.lineTo(open ? 31 : 22, 20);
        path.lineTo(open ? 22 : 31, 26);
    } else if (name == "DuplicatePage") {
        path.addRect(9, 7, 16, 20);
        path.addRect(15, 13, 16, 20);
    } else if (name == "DeletePage") {
        path.addRect(12, 12, 16, 20);
        path.moveTo(9, 12);
        path.lineTo(31, 12);
        path.moveTo(17, 8);
        path.lineTo(23, 8);
        path.moveTo(17, 17);
        path.lineTo(17, 27);
        path.moveTo(23, 17);
        path.lineTo(23, 27);
    } else if (name == "Capture") {
        path.addRoundedRect(8, 13, 24, 17, 3, 3);
        path.addEllipse(QPointF(20, 21.5), 5, 5);
        path.moveTo(15, 13);
        path.lineTo(17, 9);
        path.lineTo(23, 9);
        path.lineTo(25, 13);
    } else if (name == "Close") {
        path.moveTo(12, 12);
        path.lineTo(28, 28);
        path.moveTo(28, 12);
        path.lineTo(12, 28);
    } else if (name == "Window") {
        path.addRect(7, 5, 18, 12);
        path.moveTo(7, 8);
        path.lineTo(25, 8);
    }
    painter.drawPath(path);
}

} // namespace

platform::Image pageControlPicture(const std::string& fileName)
{
    // "WB_<Name>_<State>.png" or "PageList_<Name>_<State>.png"
    std::string stem = fileName;
    // Only one prefix is taken off: "WB_PageListOpen_Press.png" becomes "PageListOpen_Press.png",
    // which then splits into the name "PageListOpen" and the state "Press".
    if (stem.starts_with("WB_"))
        stem = stem.substr(3);
    else if (stem.starts_with("PageList_"))
        stem = stem.substr(9);
    if (const auto dot = stem.rfind('.'); dot != std::string::npos)
        stem = stem.substr(0, dot);
    // The last underscore separates the state, so a name may itself contain underscores. Without
    // one the whole stem is the name and the state is "Normal".
    const auto underscore = stem.rfind('_');
    const std::string name = stem.substr(0, underscore);
    const std::string state = underscore == std::string::npos ? "Normal" : stem.substr(underscore + 1);
    // The "Window" glyph is drawn for a 32 x 20 picture; the other glyphs need the full 40 x 40.
    const bool small = name == "Window";
    const int width = small ? 32 : 40;
    const int height = small ? 20 : 40;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // "Press" turns the colours round, white on dark, while "Disable" keeps the light face and
    // only pales the glyph. Any other state looks like "Normal".
    const QColor face = state == "Press" ? QColor(90, 90, 90, 230) : QColor(245, 245, 245, 230);
    const QColor ink = state == "Disable" ? QColor(170, 170, 170) : state == "Press" ? Qt::white : QColor(40, 40, 40);
    painter.setPen(QPen(QColor(120, 120, 120), 1));
    painter.setBrush(face);
    // The half-pixel offset puts the one-pixel outline on whole pixels, and the size less one
    // keeps its far edges inside the picture.
    painter.drawRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), 6, 6);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ink, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    drawGlyph(painter, name);
    // Painting has to be finished before the image is handed over.
    painter.end();
    return platform::Image(image);
}

// --- ZAMPageNumberView -------------------------------------------------------------------------------------

void ZAMPageNumberView::setAttributedStringValue(platform::AttributedString text)
{
    // This asks for a repaint but leaves the window's mask alone; a text that covers other pixels
    // shows in full once updateWindowShape has run again.
    m_text = std::move(text);
    update();
}

void ZAMPageNumberView::drawRect(QPainter& painter, const QRectF&)
{
    drawPageLabel(painter, m_text, Rect(0, 4, width(), height() - 4));
}

// --- ZAMWBOperationAreaWindowController --------------------------------------------------------------------

ZAMWBOperationAreaWindowController& ZAMWBOperationAreaWindowController::sharedWindowController()
{
    auto& shared = sharedOperationAreaSlot();
    if (!shared)
        shared = std::make_unique<ZAMWBOperationAreaWindowController>();
    return *shared;
}

void ZAMWBOperationAreaWindowController::releaseSharedWindowController()
{
    sharedOperationAreaSlot().reset();
}

ZAMWBOperationAreaWindowController::ZAMWBOperationAreaWindowController()
{
    const Rect frame = ZAMScreenManager::sharedManager().frame();
    // The window is declared before the views and the buttons in the class, so on destruction the
    // buttons go first, then the groups, then the window that contains them.
    m_window = std::make_unique<ZAMBorderlessWindow>(frame, 0, kWindowLevel, true);
    m_window->window().setTitle("WBOperationAreaWindow");
    m_pageOperationView = std::make_unique<ZAMOperationAreaView>(Rect());
    m_pagelistOperationView = std::make_unique<ZAMOperationAreaView>(Rect());
    m_pageNumberView = std::make_unique<ZAMPageNumberView>(Rect());
    m_insertImageButton = makeButton("InsertImage", &Actions::insertImage);
    m_selectBGButton = makeButton("SelectBG", &Actions::selectBackground);
    m_pageListOpenButton = makeButton("PageListOpen", &Actions::pageListOpen);
    m_pageListCloseButton = makeButton("PageListClose", &Actions::pageListClose);
    m_pagePrevButton = makeButton("Prev", &Actions::pageUp);
    m_pageNextButton = makeButton("Next", &Actions::pageDown);
    m_newPageButton = makeButton("NewPage", &Actions::newPage);
    platform::PenAwareNode& content = m_window->contentView();
    content.addSubview(*m_pageOperationView);
    content.addSubview(*m_pagelistOperationView);
    for (ZAMButton* button : {m_insertImageButton.get(), m_selectBGButton.get(), m_pagePrevButton.get(),
             m_pageNextButton.get(), m_newPageButton.get()})
        m_pageOperationView->addSubview(*button);
    m_pageOperationView->addSubview(*m_pageNumberView);
    m_pagelistOperationView->addSubview(*m_pageListOpenButton);
    m_pagelistOperationView->addSubview(*m_pageListCloseButton);
    // Both page-list buttons occupy the same frame, so only one of them should be shown at a time;
    // it begins with the open button.
    m_pageListCloseButton->setHidden(true);
    // Comes last because the layout and the mask touch every control made above.
    windowDidLoad();
}

ZAMWBOperationAreaWindowController::~ZAMWBOperationAreaWindowController() = default;

std::unique_ptr<ZAMButton> ZAMWBOperationAreaWindowController::makeButton(
    const char* pictureName, std::function<void(ZAMButton&)> Actions::*action)
{
    auto button = std::make_unique<ZAMButton>(std::make_unique<ZAMPageControlButtonCell>());
    const std::string name = pictureName;
    button->setImage(pageControlPicture("WB_" + name + "_Normal.png"));
    button->setAlternateImage(pageControlPicture("WB_" + name + "_Press.png"));
    // The action is looked up when the button is clicked, not when it is made. The buttons can
    // therefore be built before setActions is called, a later setActions takes effect at once, and
    // a click on a button whose action is not set does nothing.
    button->setAction([this, action](ZAMButton& sender) {
        if (const auto& forward = m_actions.*action)
            forward(sender);
    });
    return button;
}

void ZAMWBOperationAreaWindowController::windowDidLoad()
{
    localizeControls();
    m_window->setConstrainingToScreenSuspended(true);
    setDefault();
    // Only these three have a disabled picture, because they are the ones that updateNewPageButton
    // and updatePageNextPrevButton switch off.
    m_newPageButton->setDisableImage(pageControlPicture("WB_NewPage_Disable.png"));
    m_pageNextButton->setDisableImage(pageControlPicture("WB_Next_Disable.png"));
    m_pagePrevButton->setDisableImage(pageControlPicture("WB_Prev_Disable.png"));
    m_window->window().setLevel(kWindowLevel);
    m_window->window().setJoinsAllSpaces(true);
    m_window->setIgnoreVirtualMouseEvent(true);
    m_window->setIsNoCapture(true);
}

void ZAMWBOperationAreaWindowController::localizeControls()
{
    // Sets only the tips' texts, so it can run again without a new layout.
    m_insertImageButton->setTooltipStringForVM(ZAMAlert::localized("STR_TOOLTIP_INSERT_IMAGE"));
    m_selectBGButton->setTooltipStringForVM(ZAMAlert::localized("STR_TOOLTIP_SELECT_BACKGROUND"));
    m_pageListOpenButton->setTooltipStringForVM(ZAMAlert::localized("STR_TOOLTIP_PAGE_LIST"));
    m_pageListCloseButton->setTooltipStringForVM(ZAMAlert::localized("STR_TOOLTIP_PAGE_LIST_CLOSE"));
    m_pagePrevButton->setTooltipStringForVM(ZAMAlert::localized("STR_TOOLTIP_WBPAGE_BACK"));
    m_pageNextButton->setTooltipStringForVM(ZAMAlert::localized("STR_TOOLTIP_WBPAGE_NEXT"));
    m_newPageButton->setTooltipStringForVM(ZAMAlert::localized("STR_TOOLTIP_NEW_PAGE"));
}

void ZAMWBOperationAreaWindowController::setControlsPlacement(double coveredTop, std::int64_t pageListPosition)
{
    // The values are only stored here. Call this before fitSizeToWhiteBoardWindow or setDefault,
    // whose layout applies them. A negative height counts as nothing covered.
    m_coveredTop = std::max(0.0, coveredTop);
    m_pageListOnTheRight = pageListPosition != 0;
}

void ZAMWBOperationAreaWindowController::layoutViews()
{
    // Bottom-up coordinates of the window's content. The controls stand in one row along the top of
    // the page, below the title strip where it covers the page: the page controls at the side away
    // from the page list, the page-list controls at the list's side (the edit window controller moves
    // them beside the list). The tool bar's first place is at the bottom of the screen or of the
    // whiteboard window, so none of them stands behind it.
    const platform::Size size = m_window->contentView().frame().size;
    // In a window 800 high with 30 covered, the row's lower edge is at 800 - 30 - 8 - 40 = 722. In
    // a window too short for that the row stays at the bottom edge instead of leaving the window.
    const double rowY = std::max(0.0, std::floor(size.height - m_coveredTop - kButtonGap - kButtonSize));
    const double pageWidth = 5 * kButtonSize + 6 * kButtonGap + kLabelWidth;
    // With the list on the left, a window 1200 wide puts the group at 1200 - 20 - 388 = 792. Below
    // a width of 408 it starts at 0 and runs past the right edge.
    const double pageX = m_pageListOnTheRight ? kMargin : std::max(0.0, std::floor(size.width - kMargin - pageWidth));
    m_pageOperationView->setFrame(Rect(pageX, rowY, pageWidth, kButtonSize));
    double x = 0;
    // Lays the controls from left to right in the group's own coordinates and moves x on past the
    // gap, so the order of the calls is the order on screen.
    const auto place = [&x](platform::PenAwareNode& node, double width) {
        node.setFrame(Rect(x, 0, width, kButtonSize));
        x += width + kButtonGap;
    };
    place(*m_insertImageButton, kButtonSize);
    place(*m_selectBGButton, kButtonSize);
    // A second gap sets the page-turning controls apart: the buttons before it start at 0 and 48,
    // the previous-page button at 104 rather than 96. The last button ends at 388, the group's
    // width.
    x += kButtonGap;
    place(*m_pagePrevButton, kButtonSize);
    place(*m_pageNumberView, kLabelWidth);
    place(*m_pageNextButton, kButtonSize);
    place(*m_newPageButton, kButtonSize);
    // The group is made with an empty frame, so the first layout puts it at the margin. Later
    // layouts keep the horizontal place it has by then, which may have been set from outside, and
    // change only its height in the window.
    const Rect listFrame = m_pagelistOperationView->frame();
    m_pagelistOperationView->setFrame(
        Rect(listFrame.width() > 0 ? listFrame.minX() : kMargin, rowY, kButtonSize, kButtonSize));
    m_pageListOpenButton->setFrame(Rect(0, 0, kButtonSize, kButtonSize));
    m_pageListCloseButton->setFrame(Rect(0, 0, kButtonSize, kButtonSize));
    // The mask is taken from the controls' frames, so it must follow all the placing.
    updateWindowShape();
}

void ZAMWBOperationAreaWindowController::updateWindowShape()
{
    // Without a native widget there is nothing to mask.
    QWidget* top = m_window->window().widget();
    if (!top)
        return;
    // Each shown control adds the pixels it draws, wherever it stands in the window.
    QRegion shape;
    const std::array<QWidget*, 8> controls {m_insertImageButton.get(), m_selectBGButton.get(),
        m_pageListOpenButton.get(), m_pageListCloseButton.get(), m_pagePrevButton.get(), m_pageNextButton.get(),
        m_newPageButton.get(), m_pageNumberView.get()};
    for (QWidget* control : controls) {
        // isHidden asks about the control itself and not whether the window is on screen, so the
        // mask can be computed before the window is first shown.
        if (control->isHidden() || control->width() <= 0 || control->height() <= 0)
            continue;
        QImage drawn(control->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        // Only the control and its children are rendered, without a window background. The pixels
        // it leaves clear, such as those outside a button's rounded corners, stay transparent and
        // so stay out of the mask.
        control->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        // The mask is in the window's coordinates while the picture starts at the control's
        // corner, hence the shift.
        shape += QRegion(QBitmap::fromImage(drawn.createAlphaMask())).translated(control->mapTo(top, QPoint()));
    }
    // An empty mask would mean the whole window: a single point keeps it shaped.
    top->setMask(shape.isEmpty() ? QRegion(0, 0, 1, 1) : shape);
}

void ZAMWBOperationAreaWindowController::setDefault()
{
    // The frame comes first, because the layout reads the size of the window's content.
    m_window->setFrame(ZAMScreenManager::sharedManager().frame());
    layoutViews();
    if (window().isVisible() && m_window->contentWidget())
        m_window->contentWidget()->update();
}

void ZAMWBOperationAreaWindowController::showWindow()
{
    // A hidden window goes back to the target frame here, replacing an earlier fit, so fit it to
    // the whiteboard after showing it. A window already visible keeps its frame and only comes to
    // the front.
    if (!window().isVisible())
        setDefault();
    window().orderFront();
}

void ZAMWBOperationAreaWindowController::fitSizeToWhiteBoardWindow(const Rect& frame)
{
    m_window->setFrame(frame);
    // A new size moves the row and the page group, so the controls are placed again and the mask
    // with them.
    layoutViews();
    if (m_window->contentWidget())
        m_window->contentWidget()->update();
}

void ZAMWBOperationAreaWindowController::updateNewPageButton()
{
    ZAMDocument* document = m_actions.whiteboardDocument ? m_actions.whiteboardDocument() : nullptr;
    // No document counts as no pages, which leaves the button enabled. With 998 pages one more can
    // be added; at 999 the button is off.
    const std::uint64_t pages = document ? document->countPages() : 0;
    m_newPageButton->setEnabled(pages < kMaxPages);
    // The button now draws another picture, and the mask has to match it.
    updateWindowShape();
}

void ZAMWBOperationAreaWindowController::updatePageNextPrevButton()
{
    ZAMDocument* document = m_actions.whiteboardDocument ? m_actions.whiteboardDocument() : nullptr;
    const std::uint64_t pages = document ? document->countPages() : 0;
    // The current page is asked for only when there are pages; otherwise both buttons are off.
    const bool hasCurrent = document && pages > 0;
    const std::uint64_t index = hasCurrent ? document->currentPageIndex() : 0;
    // The index counts from 0. Of three pages, the first (0) enables only the next button, the
    // second (1) both, and the last (2) only the previous one, since 2 + 1 is not below 3.
    m_pagePrevButton->setEnabled(hasCurrent && index >= 1);
    m_pageNextButton->setEnabled(hasCurrent && index + 1 < pages);
    updateWindowShape();
}
