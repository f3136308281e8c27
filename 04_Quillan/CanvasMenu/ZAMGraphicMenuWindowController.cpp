/*
 * Builds and runs the graphic menu: a row of line-thickness buttons above a column of commands,
 * each sending an action to the target given at the latest showing. The buttons are made once in
 * the constructor and reused; each showing stores the target and the owner graphic, then refreshes
 * the buttons from them before the window appears. Command buttons and command items are matched
 * by index alone. One shared instance is built on demand and can be released, and a controller
 * registers itself with ZAMGraphicMenuControlling for as long as it lives, unless another takes
 * its place.
 */
#include "04_Quillan/CanvasMenu/ZAMGraphicMenuWindowController.h"

#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/Window/ZAMAlert.h"

#include <QPainter>

#include <cmath>
#include <limits>

using platform::Point;
using platform::Rect;

namespace {

constexpr double kMenuWidth = 200.0;
constexpr double kThicknessRowHeight = 40.0;
constexpr double kThicknessButtonSize = 30.0;
constexpr double kItemHeight = 26.0;
constexpr double kMargin = 4.0;
constexpr double kCornerRadius = 5.0;

// Thirteen commands give 40 + 13 * 26 + 2 * 4 = 386 in height, at a width of 200.
platform::Size menuSize()
{
    return platform::Size(
        kMenuWidth, kThicknessRowHeight + ZAMGraphicMenuWindowController::kCommandCount * kItemHeight + 2 * kMargin);
}

// A thickness picture: a horizontal line as thick as the width (at most the picture's height).
platform::Image thicknessPicture(std::size_t index, const QColor& color)
{
    QImage bitmap(static_cast<int>(kThicknessButtonSize), static_cast<int>(kThicknessButtonSize),
        QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The cap is 24 in a picture of 30, leaving 3 above and below the line. Up to a width of 12
    // the round ends fit as well, since they reach 6 beyond the line's ends at 6 and 24; thicker
    // ones are cut off at the sides. `index` must lie inside the pen width table.
    const double width = std::min(ZAMVirtualHIDMouse::kZAMPenWidthTable[index], kThicknessButtonSize - 6.0);
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(6, kThicknessButtonSize / 2), QPointF(kThicknessButtonSize - 6, kThicknessButtonSize / 2));
    return platform::Image(bitmap);
}

} // namespace

// The order here is the order on screen, and the index ties an item to its button for title,
// action and validation. The array is static, so the action strings may be kept by pointer.
const std::array<ZAMGraphicMenuWindowController::Item, ZAMGraphicMenuWindowController::kCommandCount>&
ZAMGraphicMenuWindowController::commandItems()
{
    static const std::array<Item, kCommandCount> items {{
        {"duplicate:", "STR_OBJECT_MENU_DUPLICATE"},
        {"infinityDuplicate:", "STR_OBJECT_MENU_INFINITY_DUPLICATE"},
        {"infinityDuplicateExit:", "STR_OBJECT_MENU_INFINITY_DUPLICATE_EXIT"},
        {"copy:", "STR_OBJECT_MENU_COPY"},
        {"paste:", "STR_OBJECT_MENU_PASTE"},
        {"edit:", "STR_OBJECT_MENU_EDIT"},
        {"grouping:", "STR_OBJECT_MENU_GROUP_BY"},
        {"ungrouping:", "STR_OBJECT_MENU_UNGROUP"},
        {"front:", "STR_OBJECT_MENU_BRING_TO_FRONT"},
        {"back:", "STR_OBJECT_MENU_SEND_TO_BACK"},
        {"forward:", "STR_OBJECT_MENU_BRING_FORWARD"},
        {"backward:", "STR_OBJECT_MENU_SEND_BACKWARD"},
        {"delete:", "STR_OBJECT_MENU_DELETE"},
    }};
    return items;
}

namespace {
// A single holder for both functions below, created at first use.
std::unique_ptr<ZAMGraphicMenuWindowController>& sharedMenu()
{
    static std::unique_ptr<ZAMGraphicMenuWindowController> menu;
    return menu;
}
} // namespace

ZAMGraphicMenuWindowController& ZAMGraphicMenuWindowController::sharedController()
{
    std::unique_ptr<ZAMGraphicMenuWindowController>& menu = sharedMenu();
    if (!menu)
        menu = std::make_unique<ZAMGraphicMenuWindowController>();
    return *menu;
}

// Destroys the menu, so references from sharedController() are invalid afterwards; the next call
// there builds a new one.
void ZAMGraphicMenuWindowController::releaseSharedController()
{
    sharedMenu().reset();
}

ZAMGraphicMenuWindowController::ZAMGraphicMenuWindowController()
    : ZAMMenuWindowController(Rect(Point(), menuSize()), kLevel)
{
    backgroundView().color = platform::Color::whiteColor();
    backgroundView().radius = kCornerRadius;
    // A frame in the menus' frame colour sets the white menu off the white page it opens over.
    backgroundView().frameColor = platform::Color::menuBackgroundFrameColor();
    // The thicknesses in a row at the top, the commands below, in item order (top-left coordinates
    // turned into the background's own, which has its origin at the bottom).
    const double height = menuSize().height;
    // Each button is centred in an equal share of the 192 between the margins.
    const double step = (kMenuWidth - 2 * kMargin) / kThicknessCount;
    for (std::size_t index = 0; index < kThicknessCount; ++index) {
        auto button = std::make_unique<ZAMGraphicThickButton>();
        // The tag has to be set before the pictures are made, as they take their width index from
        // it.
        button->cell().tag = static_cast<long>(index);
        backgroundView().addSubview(*button);
        button->setFrame(Rect(kMargin + step * static_cast<double>(index) + (step - kThicknessButtonSize) / 2,
            height - kMargin - kThicknessButtonSize - (kThicknessRowHeight - kThicknessButtonSize) / 2,
            kThicknessButtonSize, kThicknessButtonSize));
        setupDiagramThickButtonImages(*button);
        m_diagramThick[index] = std::move(button);
    }
    for (std::size_t index = 0; index < kCommandCount; ++index) {
        auto button = std::make_unique<ZAMMenuButton>();
        backgroundView().addSubview(*button);
        // Counted down from the top edge: at a height of 386 the first command starts at 386 - 4 -
        // 40 - 26 = 316 and the thirteenth at 4, exactly the bottom margin.
        button->setFrame(
            Rect(kMargin, height - kMargin - kThicknessRowHeight - kItemHeight * static_cast<double>(index + 1),
                kMenuWidth - 2 * kMargin, kItemHeight));
        const char* action = commandItems()[index].action;
        // The target is looked up at the click, not captured, so a button made once serves
        // whichever target the menu was last shown for.
        button->setAction([this, action](ZAMMenuButton&) {
            if (m_target)
                m_target->performAction(action, 0);
        });
        m_commandButtons[index] = std::move(button);
    }
    localizeControls();
    // Registered last, when the buttons are in place and titled.
    ZAMGraphicMenuControlling::setSharedController(this);
}

ZAMGraphicMenuWindowController::~ZAMGraphicMenuWindowController()
{
    // Another controller may have registered since; its entry must stay.
    if (ZAMGraphicMenuControlling::sharedController() == this)
        ZAMGraphicMenuControlling::setSharedController(nullptr);
}

// Changes titles only, so it can run again at any time after the buttons exist.
void ZAMGraphicMenuWindowController::localizeControls()
{
    for (std::size_t index = 0; index < kCommandCount; ++index)
        m_commandButtons[index]->cell().title = ZAMAlert::localized(commandItems()[index].textKey);
}

void ZAMGraphicMenuWindowController::setupDiagramThickButtonImages(ZAMGraphicThickButton& button)
{
    const auto index = static_cast<std::size_t>(button.cell().tag);
    button.setImage(thicknessPicture(index, QColor(64, 64, 64)));
    button.setAlternateImage(thicknessPicture(index, QColor(0, 112, 224)));
    button.setDisableImage(thicknessPicture(index, QColor(200, 200, 200)));
}

// Runs at each showing. A target that can't validate leaves the button's enabled state and mark as
// they were, and a disabled button keeps its old mark too.
void ZAMGraphicMenuWindowController::setupDiagramThickButton(ZAMGraphicThickButton& button, ZAMActionTarget& target)
{
    const int tag = static_cast<int>(button.cell().tag);
    button.setAction([this, tag](ZAMButton&) {
        if (m_target)
            m_target->performAction(kThicknessAction, tag);
    });
    const auto* validating = dynamic_cast<const ZAMUserInterfaceValidating*>(&target);
    if (!validating)
        return;
    const bool enabled = validating->validateUserInterfaceItem(kThicknessAction, tag);
    button.setEnabled(enabled);
    if (!enabled)
        return;
    // Without an owner the width is -1, which no positive pen width matches, so no thickness is
    // marked.
    const double width = m_ownerGraphic ? m_ownerGraphic->strokeWidth() : -1.0;
    // The tolerance is so small that this is practically equality: a stroke of 3.0 marks a pen
    // width of 3.0, one of 3.001 marks nothing.
    const bool on = std::fabs(width - ZAMVirtualHIDMouse::kZAMPenWidthTable[static_cast<std::size_t>(tag)]) <=
        std::numeric_limits<double>::epsilon();
    button.setState(on ? 1 : 0);
}

void ZAMGraphicMenuWindowController::showWindowWithPoint(
    Point point, ZAMVirtualHIDMouse& pen, ZAMActionTarget& target, const std::shared_ptr<ZAMGraphic>& owner)
{
    for (const auto& button : m_commandButtons)
        button->resetExecFlag();
    // Target and owner are stored before the loop below, because setupDiagramThickButton compares
    // the owner's stroke width.
    m_target = &target;
    m_ownerGraphic = owner;
    const auto* validating = dynamic_cast<const ZAMUserInterfaceValidating*>(&target);
    for (const auto& button : m_diagramThick)
        setupDiagramThickButton(*button, target);
    // Commands are validated with tag 0, the same tag they are performed with. For a target that
    // can't validate, they keep the state of the previous showing.
    if (validating)
        for (std::size_t index = 0; index < kCommandCount; ++index)
            m_commandButtons[index]->setEnabled(validating->validateUserInterfaceItem(commandItems()[index].action, 0));
    // Done before the window appears, so no command starts out as if a pen were still over it from
    // the last showing.
    penExitAll();
    ZAMMenuWindowController::showWindowWithPoint(point, &pen);
}

void ZAMGraphicMenuWindowController::close()
{
    // Gives up this menu's share of the graphic, so a closed menu doesn't keep a deleted one
    // alive.
    m_ownerGraphic.reset();
    ZAMMenuWindowController::close();
}

// Takes a point in the window's base coordinates and looks at the commands alone: a point on the
// thickness row or a margin gives null. Disabled buttons are returned too, so the caller has to
// check for that.
ZAMMenuButton* ZAMGraphicMenuWindowController::hittestMenuButton(Point point)
{
    for (const auto& button : m_commandButtons)
        if (button->convertRectToBase(button->bounds()).containsPoint(point))
            return button.get();
    return nullptr;
}

void ZAMGraphicMenuWindowController::penExitAll()
{
    // The pen is null because the exit belongs to no particular pen.
    for (const auto& button : m_commandButtons)
        button->penExited(nullptr);
}
