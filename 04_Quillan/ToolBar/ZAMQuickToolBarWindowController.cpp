// One pen's quick tool bar: its window and buttons, placement, the page of the owner's tool, the
// hand-over to the pen that acts on it, and the button actions.

#include "04_Quillan/ToolBar/ZAMQuickToolBarWindowController.h"
#include "04_Quillan/ToolBar/ZAMToolClassNames.h"

#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"
#include "04_Quillan/ToolBar/ZAMQuickToolBarManager.h"
#include "04_Quillan/ToolBar/ZAMQuickToolBarPages.h"
#include "04_Quillan/ToolBar/ZAMToolBarWindowController.h"
#include "04_Quillan/ToolBar/ZAMToolWindowPictures.h"

#include "platform/ui/WindowObservation.h"
#include "platform/ui/WindowSystem.h"

#include <QPainter>

#include <charconv>
#include <string>

using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

constexpr const char* kShapeClasses[] = {"ZAMLinePath", "ZAMRectanglePath", "ZAMTrianglePath", "ZAMCirclePath"};
// The operating mode in which the bar may leave the target frame: the whiteboard window.
constexpr std::int32_t kWhiteboardWindowMode = 2;

const Size kButton(44, 44);
// The lower buttons take y 4 to 48, so the pages sit 4 points above them, from 52 to 132.
const Rect kTabArea(
    8, 52, ZAMQuickToolBarPageViewController::kPageWidth, ZAMQuickToolBarPageViewController::kPageHeight);

} // namespace

// --- Window and cell ---------------------------------------------------------------------------------------

ZAMQuickToolBarWindow::ZAMQuickToolBarWindow(const Rect& contentRect)
    : ZAMBorderlessWindow(contentRect, 0, ZAMQuickToolBarWindowController::kWindowLevel, {kClassName}, true)
{
    showOnlyWhatIsDrawn();
}

void ZAMQuickToolBarButtonCell::drawImageWithFrame(QImage& canvas, const Rect& frame) const
{
    // A button that is on looks the same as one being pressed. The alternate picture is drawn at
    // its own size from the frame's origin, not fitted to the frame; without a valid one the base
    // class draws.
    const bool pressed = highlighted || isOn();
    if (pressed && alternateImage && alternateImage->isValid()) {
        QPainter painter(&canvas);
        painter.save();
        alternateImage->drawInRect(
            painter, Rect(frame.origin, alternateImage->size()), QPainter::CompositionMode_SourceOver);
        painter.restore();
        return;
    }
    ZAMButtonCell::drawImageWithFrame(canvas, frame);
}

// --- Life cycle --------------------------------------------------------------------------------------------

ZAMQuickToolBarWindowController::ZAMQuickToolBarWindowController(
    ZAMQuickToolBarManager& manager, std::optional<std::int64_t> owner)
    : m_manager(manager),
      m_window(std::make_unique<ZAMQuickToolBarWindow>(Rect(0, 0, kWindowWidth, kWindowHeight))),
      m_backgroundView(std::make_unique<ZAMToolBarBackgroundView>()),
      m_vmouse(owner),
      m_tabView(std::make_unique<ZAMToolBarImageView>()),
      m_lifetime(std::make_shared<ZAMQuickToolBarWindowController*>(this))
{
    // init: the pages in tab order.
    m_viewControllers.push_back(std::make_unique<ZAMQuickToolBarPenViewController>(manager));
    // The order has to agree with tabButtons() and with the tab constants:
    // setSelectedButtonWithTarget compares the index of a tab button with m_tabtype, and the same
    // m_tabtype picks the page.
    m_viewControllers.push_back(std::make_unique<ZAMQuickToolBarHighlighterViewController>(manager));
    m_viewControllers.push_back(std::make_unique<ZAMQuickToolBarDiagramViewController>(manager));
    m_viewControllers.push_back(std::make_unique<ZAMQuickToolBarEraserViewController>(manager));
    for (const auto& page : m_viewControllers)
        page->setOwner(owner);
    // The buttons exist only after this call; localizeControls and updateTabView below both use
    // them.
    layoutControls();
    observeNotifications();

    // With the controls made: their texts, and the window a panel on every desktop.
    localizeControls();
    platform::Window& window = m_window->window();
    window.setLevel(kWindowLevel);
    window.setRole(platform::WindowRole::Panel);
    window.setJoinsAllSpaces(true);
    m_window->setMovableByWindowBackground(true);
    m_window->setIsNoCapture(true);
    updateTabView();
    // Not in the manager's list yet: the bar takes the undo state itself.
    m_undoButton->setEnabled(services().activeCanUndo());
    m_redoButton->setEnabled(services().activeCanRedo());
}

ZAMQuickToolBarWindowController::~ZAMQuickToolBarWindowController()
{
    // Observers go first, so that nothing done to the window below calls back into a bar that is
    // being taken apart.
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const auto token : m_observations)
        center.removeObserver(token);
    // These tokens belong to the window system's center, not the default one, and the window is
    // still needed to reach it.
    for (const auto token : m_windowObservations)
        m_window->window().windowSystem().notificationCenter().removeObserver(token);
    m_window->window().orderOut();
    // The views go before their window.
    for (ZAMButton* made : {m_penButton.get(), m_highlighterButton.get(), m_diagramButton.get(), m_eraserButton.get(),
             m_textButton.get(), m_selectionButton.get(), m_undoButton.get(), m_redoButton.get(),
             m_clearAllButton.get(), m_closeButton.get()})
        made->removeFromSuperview();
    // Each page takes its own view out of the tab view as it is destroyed, so the pages go before
    // the tab view.
    m_viewControllers.clear();
    m_tabView->removeFromSuperview();
    m_backgroundView->removeFromSuperview();
}

void ZAMQuickToolBarWindowController::layoutControls()
{
    platform::PenAwareNode& content = m_window->contentView();
    m_backgroundView->setFrame(Rect(0, 0, kWindowWidth, kWindowHeight));
    m_backgroundView->setImage(toolWindowPicture(services(), "QuickToolBar_Background.png"));
    content.addSubview(*m_backgroundView);
    m_tabView->setFrame(kTabArea);
    content.addSubview(*m_tabView);

    using Action = void (ZAMQuickToolBarWindowController::*)(ZAMActionSender*);
    // The button field refers to the member itself, so the loop below fills the members by
    // assigning through it.
    struct Made {
        std::unique_ptr<ZAMButton>& button;
        Rect frame;
        const char* picture;
        Action action;
        bool showsState;
    };
    // Content coordinates grow upwards, so the upper row is measured down from the window height.
    // Its tab buttons are 48 apart, 44 wide with a gap of 4; the lower row steps by 56, a gap of
    // 12.
    const double top = kWindowHeight - 8 - kButton.height;
    const Made made[] = {
        {m_penButton, Rect(Point(8, top), kButton), "ToolBar_Pen_Black", &ZAMQuickToolBarWindowController::tabButton,
            true},
        {m_highlighterButton, Rect(Point(56, top), kButton), "ToolBar_Highlighter_Yellow",
            &ZAMQuickToolBarWindowController::tabButton, true},
        {m_diagramButton, Rect(Point(104, top), kButton), "ToolBar_Diagram_Rectangle",
            &ZAMQuickToolBarWindowController::tabButton, true},
        {m_eraserButton, Rect(Point(152, top), kButton), "ToolBar_Eraser", &ZAMQuickToolBarWindowController::tabButton,
            true},
        {m_closeButton, Rect(kWindowWidth - 8 - 40, kWindowHeight - 8 - 26, 40, 26), "ToolBar_Exit",
            &ZAMQuickToolBarWindowController::closeButton, false},
        {m_textButton, Rect(Point(8, 4), kButton), "ToolBar_Text", &ZAMQuickToolBarWindowController::textButton, true},
        {m_selectionButton, Rect(Point(64, 4), kButton), "ToolBar_Select",
            &ZAMQuickToolBarWindowController::selectButton, true},
        {m_undoButton, Rect(Point(120, 4), kButton), "ToolBar_Undo", &ZAMQuickToolBarWindowController::undoButton,
            false},
        {m_redoButton, Rect(Point(176, 4), kButton), "ToolBar_Redo", &ZAMQuickToolBarWindowController::redoButton,
            false},
        {m_clearAllButton, Rect(Point(232, 4), kButton), "ToolBar_ClearAll",
            &ZAMQuickToolBarWindowController::clearAllButton, false},
    };
    for (const Made& one : made) {
        auto cell = std::make_unique<ZAMQuickToolBarButtonCell>();
        // Has to be set before the cell is moved into its button. Tabs, text and selection show a
        // state; the other buttons only act.
        cell->showsStateByChangingBackground = one.showsState;
        one.button = std::make_unique<ZAMButton>(std::move(cell));
        one.button->setFrame(one.frame);
        one.button->setImage(services().imageNamed(std::string(one.picture) + "_Normal_L.png"));
        one.button->setAlternateImage(services().imageNamed(std::string(one.picture) + "_Press_L.png"));
        // The weak reference lets an action that arrives after the bar has gone do nothing.
        // Locking it keeps only the stored pointer alive, not the controller, so an action must
        // not destroy its own bar while it runs.
        one.button->setAction([lifetime = std::weak_ptr(m_lifetime), method = one.action](ZAMButton& sender) {
            if (const auto self = lifetime.lock())
                ((*self)->*method)(&sender);
        });
        content.addSubview(*one.button);
    }
    m_undoButton->setDisableImage(toolWindowPicture(services(), "QuickToolBar_Undo_Disable.png"));
    m_redoButton->setDisableImage(toolWindowPicture(services(), "QuickToolBar_Redo_Disable.png"));

    m_backgroundView->mouseDown = [this] { mouseDown(); };
    m_backgroundView->mouseDragged = [this](Point delta) {
        if (delta.x == 0 && delta.y == 0)
            return;
        const Rect frame = m_window->frame();
        m_window->setFrameOrigin(Point(frame.minX() + delta.x, frame.minY() + delta.y));
    };
}

void ZAMQuickToolBarWindowController::observeNotifications()
{
    m_observations.push_back(
        platform::NotificationCenter::defaultCenter().addObserver(ZAMDidChangeScreenParametersNotification,
            [lifetime = std::weak_ptr(m_lifetime)](const platform::Notification&) {
                if (const auto self = lifetime.lock())
                    (*self)->screenDidChange();
            }));
    // These handlers hold a plain pointer to the bar, so the destructor has to remove them. The
    // will-move handler hands the bar over, the did-move handler corrects its place.
    const platform::Window& own = m_window->window();
    m_windowObservations.push_back(platform::observeWindowNotification(own, platform::kWindowWillMoveNotification,
        [this](const platform::Notification& notification) { windowWillMove(notification); }));
    m_windowObservations.push_back(platform::observeWindowNotification(
        own, platform::kWindowDidMoveNotification, [this](const platform::Notification&) { windowDidMove(); }));
}

void ZAMQuickToolBarWindowController::localizeControls()
{
    const std::pair<ZAMButton*, const char*> tips[] = {{m_penButton.get(), "STR_TOOLTIP_PEN"},
        {m_highlighterButton.get(), "STR_TOOLTIP_HIGHLIGHTER_PEN"}, {m_diagramButton.get(), "STR_TOOLTIP_SHAPES"},
        {m_eraserButton.get(), "STR_TOOLTIP_ERASER"}, {m_textButton.get(), "STR_TOOLTIP_ADD_TEXT"},
        {m_selectionButton.get(), "STR_TOOLTIP_SELECT"}, {m_undoButton.get(), "STR_TOOLTIP_UNDO"},
        {m_redoButton.get(), "STR_TOOLTIP_REDO"}, {m_clearAllButton.get(), "STR_TOOLTIP_CLEAR_SCREEN"},
        {m_closeButton.get(), "STR_TOOLTIP_CLOSE"}};
    for (const auto& [button, key] : tips)
        button->setTooltipStringForVM(services().localizedString(key));
}

ZAMToolWindowServices& ZAMQuickToolBarWindowController::services() const
{
    return m_manager.services();
}

// Only hides the window. The bar stays in the manager's list until the manager removes it, and can
// be shown again.
void ZAMQuickToolBarWindowController::close()
{
    m_window->window().orderOut();
}

// Resolved anew at each call, because only the identity is kept. Null means no owner, a pen that
// is gone or one of another type, and the manager closes bars for which it is null.
ZAMVirtualHIDMouse* ZAMQuickToolBarWindowController::ownerPen() const
{
    return m_vmouse ? dynamic_cast<ZAMVirtualHIDMouse*>(services().virtualMouseFromIdentifier(*m_vmouse)) : nullptr;
}

platform::PenAwareNode* ZAMQuickToolBarWindowController::shownPageView() const
{
    const auto subviews = m_tabView->subviews();
    return subviews.empty() ? nullptr : subviews.front();
}

std::array<ZAMButton*, 4> ZAMQuickToolBarWindowController::tabButtons() const
{
    return {m_penButton.get(), m_highlighterButton.get(), m_diagramButton.get(), m_eraserButton.get()};
}

// --- Placement ---------------------------------------------------------------------------------------------

Point ZAMQuickToolBarWindowController::originForLocation(
    Point location, Size size, const Rect& frame, bool keepInsideFrame)
{
    // The location is the bar's top left corner, while a window's origin is its bottom left, hence
    // the height taken off. On a frame from 0 to 1000, a bar 320 wide asked for at x 900 would end
    // at 1220 and is moved to 680; one at x -20 is moved to 0.
    Point origin(location.x, location.y - kWindowHeight);
    if (!keepInsideFrame)
        return origin;
    if (frame.minX() > origin.x)
        origin.x = frame.minX();
    else if (origin.x + size.width > frame.maxX())
        origin.x = frame.maxX() - size.width;
    if (frame.minY() > origin.y)
        origin.y = frame.minY();
    else if (origin.y + size.height > frame.maxY())
        origin.y = frame.maxY() - size.height;
    return origin;
}

void ZAMQuickToolBarWindowController::showQuickToolBarWindowWithLocation(Point location)
{
    // In the whiteboard window mode the bar may lie outside the target frame; windowDidMove makes
    // the same exception. The bar is placed before it is ordered front, so it does not appear at
    // its old place.
    m_window->setFrameOrigin(originForLocation(location, m_window->frame().size, services().targetFrame(),
        services().currentZAMMode() != kWhiteboardWindowMode));
    m_window->window().orderFront();
    measureQuickToolUsageCount();
}

void ZAMQuickToolBarWindowController::windowDidMove()
{
    if (services().currentZAMMode() != kWhiteboardWindowMode)
        services().moveInsideScreenIfNeeds(m_window->window());
}

void ZAMQuickToolBarWindowController::screenDidChange()
{
    // Queued rather than done at once, because closing destroys the bar whose handler is running.
    m_manager.closeQuickToolBarLater(m_vmouse);
}

// --- Owner and page ----------------------------------------------------------------------------------------

void ZAMQuickToolBarWindowController::windowWillMove(const platform::Notification& notification)
{
    // Only a move that carries a pen's identity hands the bar over; without the key the owner
    // stays.
    const auto found = notification.userInfo.find(kZAMVirtualHIDMouseKey);
    if (found == notification.userInfo.end())
        return;
    m_manager.quickToolBarWillMove(m_vmouse, found->second.integerValue());
}

void ZAMQuickToolBarWindowController::mouseDown()
{
    // A press on the background is credited to the pen of the system cursor. If there is none, the
    // identity is empty and the owner stays.
    m_manager.quickToolBarWillMove(m_vmouse, ZAMQuickToolBarManager::identity(services().virtualMouseOfSystemCursor()));
}

// First step of each button action. The manager changes m_vmouse through setOwner, so ownerPen()
// afterwards resolves the acting pen. Without an acting pen the owner and the last operating pen
// stay as they were.
void ZAMQuickToolBarWindowController::updateOwner(ZAMActionSender* control)
{
    ZAMVirtualHIDMouseInterface* acting = services().virtualHIDMouseWithSender(control);
    m_manager.updateQuickToolBarOwner(m_vmouse, ZAMQuickToolBarManager::identity(acting));
    if (acting)
        services().setLastOperationUser(acting);
}

// Rebuilds the page area from the owner's tool: it settles m_tabtype and the button to mark, then
// shows that page. Text and selection have no page, so m_tabtype keeps its value: a pen that goes
// from a shape to text still sees the shapes page, with both the text and the shapes button on.
void ZAMQuickToolBarWindowController::updateTabView()
{
    const std::vector<platform::PenAwareNode*> shown = m_tabView->subviews();
    for (platform::PenAwareNode* view : shown)
        view->removeFromSuperview();
    // Stays marked when the owner has no tool class, when there is no owner pen and when the class
    // matches no branch below.
    ZAMButton* marked = m_selectionButton.get();
    const ZAMVirtualHIDMouse* pen = ownerPen();
    const ZAMPenClass penClass = pen ? pen->penClass() : ZAMPenClass();
    const auto isShape = [&penClass] {
        for (const char* shape : kShapeClasses)
            if (penClassIsKindOf(penClass, shape))
                return true;
        return false;
    };
    if (penClass.empty()) {
        // The selection tool keeps the page last shown.
    } else if (penClassIsKindOf(penClass, kFreeHandClass)) {
        // Pen and highlighter share the freehand class; only the colour tells them apart.
        m_tabtype = pen->isHighlighterColor() ? kHighlighterTab : kPenTab;
        marked = m_tabtype == kHighlighterTab ? m_highlighterButton.get() : m_penButton.get();
    } else if (penClassIsKindOf(penClass, kTextClass)) {
        marked = m_textButton.get();
    } else if (isShape()) {
        m_tabtype = kDiagramTab;
        marked = m_diagramButton.get();
    } else if (penClassIsKindOf(penClass, kEraserClass)) {
        m_tabtype = kEraserTab;
        marked = m_eraserButton.get();
    }
    setSelectedButtonWithTarget(*marked);
    m_tabView->addSubview(page(m_tabtype).view());
}

// Turns one of the tab, text and selection buttons on and the others off, and refreshes the marks
// of the page in m_tabtype, which therefore has to be set first. With text or selection the tab
// button of the shown page also stays on; with a tab button the other three go off.
void ZAMQuickToolBarWindowController::setSelectedButtonWithTarget(ZAMButton& button)
{
    button.setState(1);
    page(m_tabtype).updateSelectedButtton();
    const bool textOrSelection = &button == m_textButton.get() || &button == m_selectionButton.get();
    const auto tabs = tabButtons();
    for (std::size_t index = 0; index < tabs.size(); ++index)
        if (tabs[index] != &button)
            tabs[index]->setState(textOrSelection && static_cast<int>(index) == m_tabtype ? 1 : 0);
    for (ZAMButton* other : {m_textButton.get(), m_selectionButton.get()})
        if (other != &button)
            other->setState(0);
}

void ZAMQuickToolBarWindowController::updateUndoRedoButton()
{
    // Goes through the manager, so that every bar in its list gets the new state, not just this
    // one.
    m_manager.updateUndoRedoButton();
}

void ZAMQuickToolBarWindowController::measureQuickToolUsageCount()
{
    ZAMGAUsageRecord record = services().referUsageData(ZAMQuickToolBarManager::kQuickToolUsageType);
    if (record["name"].empty())
        record["name"] = "Func_Quick_Tool";
    const std::string& count = record["event_action"];
    // A count that is empty or no number leaves the 0 in place and is written back as 1; 41
    // becomes 42.
    long value = 0;
    std::from_chars(count.data(), count.data() + count.size(), value);
    record["event_action"] = std::to_string(value + 1);
    services().collectUsageData(record, ZAMQuickToolBarManager::kQuickToolUsageType);
}

// --- Button actions ----------------------------------------------------------------------------------------

void ZAMQuickToolBarWindowController::tabButton(ZAMActionSender* sender)
{
    updateOwner(sender);
    // The hand-over has run, so this is the pen that pressed the button. The default settings are
    // made on the pen itself, not through the main tool bar; the last branch is the pen tab. With
    // no pen only the displays are refreshed.
    if (ZAMVirtualHIDMouse* pen = ownerPen()) {
        if (sender == m_highlighterButton.get()) {
            pen->setDefaultHighlightSettings();
            services().measureControlUsageCountForSingle(kFuncHLighterToolEvent);
        } else if (sender == m_diagramButton.get()) {
            pen->setDefaultDiagramSettings();
            services().measureControlUsageCountForSingle(kFuncShapeToolEvent);
        } else if (sender == m_eraserButton.get()) {
            pen->setDefaultEraserSettings();
            services().measureControlUsageCountForSingle(kFuncEraserEvent);
        } else {
            pen->setDefaultPenSettings();
            services().measureControlUsageCountForSingle(kFuncPenToolEvent);
        }
    }
    services().updatePenSettingsButton();
    updateTabView();
}

void ZAMQuickToolBarWindowController::textButton(ZAMActionSender* sender)
{
    updateOwner(sender);
    // The main tool bar makes the change of tool; without one the tool stays, and updateTabView
    // afterwards shows whatever the pen then holds.
    if (ZAMToolBarWindowController* bar = services().toolBar())
        bar->textButtonControls(sender);
    updateTabView();
}

void ZAMQuickToolBarWindowController::selectButton(ZAMActionSender* sender)
{
    updateOwner(sender);
    if (ZAMToolBarWindowController* bar = services().toolBar())
        bar->selectionButtonControls(sender);
    updateTabView();
}

void ZAMQuickToolBarWindowController::undoButton(ZAMActionSender* sender)
{
    updateOwner(sender);
    if (ZAMToolBarWindowController* bar = services().toolBar())
        bar->undoButtonControls(sender);
    // One undo can change both what can be undone and what can be redone, so both buttons are set
    // again.
    updateUndoRedoButton();
}

void ZAMQuickToolBarWindowController::redoButton(ZAMActionSender* sender)
{
    updateOwner(sender);
    if (ZAMToolBarWindowController* bar = services().toolBar())
        bar->redoButtonControls(sender);
    updateUndoRedoButton();
}

void ZAMQuickToolBarWindowController::clearAllButton(ZAMActionSender* sender)
{
    updateOwner(sender);
    if (ZAMToolBarWindowController* bar = services().toolBar())
        bar->deleteButtonControls(sender);
}

void ZAMQuickToolBarWindowController::closeButton(ZAMActionSender* sender)
{
    // If another pen presses close, it takes the bar first, so m_vmouse names that pen and its own
    // former bar goes too. The close is queued because it destroys the button whose action is
    // running.
    updateOwner(sender);
    m_manager.closeQuickToolBarLater(m_vmouse);
}
