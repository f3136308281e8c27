// The bar's window, its button sets and pictures, its placement and moving, and the enabling of its
// controls.

#include "04_Quillan/ToolBar/ZAMToolBarWindowController.h"

#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"
#include "04_Quillan/ToolBar/ZAMSubToolBarPanelController.h"
#include "04_Quillan/Window/ZAMEditWindowController.h"

#include "platform/ui/WindowObservation.h"
#include "platform/ui/WindowSystem.h"

#include <QMouseEvent>

#include <cmath>

using platform::Point;
using platform::Rect;
using platform::Size;
using namespace ZAMToolBarLayout;

namespace {

// The buttons that show their state by their picture (pressed picture while on).
bool showsState(Control control)
{
    // The constructor copies this answer into each new button's cell. A control that is not
    // listed, such as the mode or save button, gets false there.
    switch (control) {
    case kDrawingToolsButton:
    case kColorButton1:
    case kColorButton2:
    case kColorButton3:
    case kColorButton4:
    case kColorButton5:
    case kColorButton6:
    case kEraserButton:
    case kTextButton:
    case kSelectionButton:
    case kEditToolsButton: return true;
    default: return false;
    }
}

// The buttons that disableControls and enableControls reach.
constexpr std::array<Control, 21> kEnabledButtons {kModeButton, kSaveButton, kPageUpButton, kPageDownButton,
    kToolboxButton, kExitButton, kCaptureButton, kDrawingToolsButton, kColorButton1, kColorButton2, kColorButton3,
    kColorButton4, kColorButton5, kColorButton6, kEraserButton, kTextButton, kSelectionButton, kRedoButton, kUndoButton,
    kDeleteButton, kEditToolsButton};

} // namespace

ZAMToolBarWindow::ZAMToolBarWindow(const Rect& contentRect, int level)
    : ZAMBorderlessWindow(contentRect, 0, level, {kClassName}, true)
{
    showOnlyWhatIsDrawn();
}

// --- ZAMToolBarBackgroundView ------------------------------------------------------------------------------

void ZAMToolBarBackgroundView::mousePressEvent(QMouseEvent* event)
{
    // The position is kept in global coordinates because the window moves under the pointer during
    // a drag. A position measured inside the view would shift with every step the bar takes.
    m_lastGlobal = event->globalPosition();
    if (mouseDown)
        mouseDown();
}

void ZAMToolBarBackgroundView::mouseMoveEvent(QMouseEvent* event)
{
    // Each step is measured from the previous event, not from the press, so the steps add up to
    // the whole drag. A pointer going from (100, 100) to (103, 98) gives (3, -2) in Qt's terms and
    // is passed on as (3, 2): right by 3 and up by 2.
    const QPointF now = event->globalPosition();
    const QPointF delta = now - m_lastGlobal;
    m_lastGlobal = now;
    // Qt's y runs down, the screen's up.
    if (mouseDragged)
        mouseDragged(Point(delta.x(), -delta.y()));
}

void ZAMToolBarBackgroundView::mouseReleaseEvent(QMouseEvent*)
{
    if (mouseUp)
        mouseUp();
}

// --- Life cycle --------------------------------------------------------------------------------------------

ZAMToolBarWindowController::ZAMToolBarWindowController(std::shared_ptr<ZAMToolBarServices> services)
    : m_services(services ? std::move(services) : std::make_shared<ZAMToolBarServices>()),
      m_lifetime(std::make_shared<ZAMToolBarWindowController*>(this))
{
    // init.
    m_toolBoxPanelController = m_services->makeToolBoxPanel(*this);
    m_penSettingsPanelController = m_services->makePenSettingsPanel(*this);
    m_eraserPanelController = m_services->makeEraserPanel(*this);
    m_services->setLastOperationUser(m_services->virtualMouseOfSystemCursor());

    // The window layout: background, drag areas, then every button above them.
    const bool vertical = isVertical();
    const bool standard = isStandardSize();
    // The window starts at the zero point with the size of the annotation set. modeCentre later
    // reads this frame, so a first mode change that comes before any other placement grows or
    // shrinks the bar around the centre of this rectangle.
    m_window = std::make_unique<ZAMToolBarWindow>(
        Rect(Point(), windowSize(Form {kAnnotationSet, standard, vertical})), kWindowLevel);
    m_window->window().setTitle("ToolBarWindow");
    platform::PenAwareNode& content = m_window->contentView();
    m_backgroundView = std::make_unique<ZAMToolBarBackgroundView>();
    content.addSubview(*m_backgroundView);
    m_topDragArea = std::make_unique<ZAMToolBarImageView>();
    m_bottomDragArea = std::make_unique<ZAMToolBarImageView>();
    content.addSubview(*m_topDragArea);
    content.addSubview(*m_bottomDragArea);
    using Action = void (ZAMToolBarWindowController::*)(ZAMActionSender*);
    // The six colour buttons share one handler and differ by the tag given to their cells further
    // down. A button for which this returns nullptr is still built, but without an action.
    const auto action = [](Control control) -> Action {
        switch (control) {
        case kModeButton: return &ZAMToolBarWindowController::modeButton;
        case kDrawingToolsButton: return &ZAMToolBarWindowController::drawingToolsButton;
        case kColorButton1:
        case kColorButton2:
        case kColorButton3:
        case kColorButton4:
        case kColorButton5:
        case kColorButton6: return &ZAMToolBarWindowController::colorButton;
        case kEraserButton: return &ZAMToolBarWindowController::eraserButton;
        case kTextButton: return &ZAMToolBarWindowController::textButton;
        case kSelectionButton: return &ZAMToolBarWindowController::selectionButton;
        case kSaveButton: return &ZAMToolBarWindowController::saveButton;
        case kPageUpButton: return &ZAMToolBarWindowController::pageUpButton;
        case kPageDownButton: return &ZAMToolBarWindowController::pageDownButton;
        case kCaptureButton: return &ZAMToolBarWindowController::captureButton;
        case kUndoButton: return &ZAMToolBarWindowController::undoButton;
        case kRedoButton: return &ZAMToolBarWindowController::redoButton;
        case kDeleteButton: return &ZAMToolBarWindowController::deleteButton;
        case kExitButton: return &ZAMToolBarWindowController::exitButton;
        case kToolboxButton: return &ZAMToolBarWindowController::toolboxButton;
        case kEditToolsButton: return &ZAMToolBarWindowController::editToolsButton;
        default: return nullptr;
        }
    };
    // The control's number is also its index in m_buttons. A control that is not a button leaves
    // its slot empty, which is why the loops over m_buttons test each entry before using it.
    for (int index = 0; index < kControlCount; ++index) {
        const auto control = static_cast<Control>(index);
        if (!isButton(control))
            continue;
        auto cell = std::make_unique<ZAMToolBarButtonCell>();
        cell->showsStateByChangingBackground = showsState(control);
        auto& made = m_buttons[static_cast<std::size_t>(index)];
        made = std::make_unique<ZAMButton>(std::move(cell));
        if (const Action method = action(control)) {
            // The action holds a weak reference to m_lifetime instead of the controller itself, so
            // a call that comes after the controller is gone finds nothing to lock and does
            // nothing.
            made->setAction([lifetime = std::weak_ptr(m_lifetime), method](ZAMButton& sender) {
                if (const auto self = lifetime.lock())
                    ((*self)->*method)(&sender);
            });
        }
        content.addSubview(*made);
    }
    // These are plain pointers to buttons that m_buttons owns. They stay valid as long as those
    // entries are not replaced.
    m_modeButton = button(kModeButton);
    m_drawingToolsButton = button(kDrawingToolsButton);
    m_eraserButton = button(kEraserButton);
    m_textButton = button(kTextButton);
    m_selectionButton = button(kSelectionButton);
    for (std::size_t index = 0; index < m_colorButtons.size(); ++index) {
        // This relies on the colour controls having consecutive numbers: index 2 gives
        // kColorButton3, whose cell gets tag 2.
        m_colorButtons[index] = button(static_cast<Control>(kColorButton1 + static_cast<int>(index)));
        m_colorButtons[index]->cell().tag = static_cast<long>(index);
    }
    // These callbacks may capture the controller directly, because the controller owns the view
    // that holds them.
    m_backgroundView->mouseDown = [this] { mouseDown(); };
    m_backgroundView->mouseUp = [this] { mouseUp(); };
    m_backgroundView->mouseDragged = [this](Point delta) {
        if (!m_window->isMovableByWindowBackground())
            return;
        if (delta.x == 0 && delta.y == 0)
            return;
        // The step is added to where the window is now, not to where it was at the press, so a
        // move made by other code during the drag is kept. A frame at (200, 50) with a step of (3,
        // 2) goes to (203, 52).
        const Rect frame = m_window->frame();
        m_window->setFrameOrigin(Point(frame.minX() + delta.x, frame.minY() + delta.y));
    };
    // The window must exist by now, because two of the observers are attached to it.
    observeNotifications();

    initialWindowSetup();
    localizeControls();
    button(kPageUpButton)->setNonactivate(true);
    button(kPageDownButton)->setNonactivate(true);
    m_window->setIsNoCapture(true);
    m_window->setConstrainingToScreenSuspended(true);
    // This matches the background to the first window size only. setModeAppearance sizes it again
    // whenever the window frame changes with the mode.
    m_backgroundView->setFrame(Rect(Point(), m_window->frame().size));
}

ZAMToolBarWindowController::~ZAMToolBarWindowController()
{
    // The observers go first, so that no notification reaches a controller whose views are being
    // taken apart.
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const auto token : m_observations)
        center.removeObserver(token);
    // These tokens belong to the window system's own centre, not the default one, and must be
    // removed while m_window still exists. Their handlers capture the controller directly and have
    // no lifetime check to fall back on.
    for (const auto token : m_windowObservations)
        m_window->window().windowSystem().notificationCenter().removeObserver(token);
    // The timer's callback would find the lifetime expired and return, but invalidating it here
    // keeps it from waiting for nothing.
    if (m_moveInsideTimer)
        m_moveInsideTimer->invalidate();
    // The shared sub-tool-bar panel serves this bar only.
    ZAMSubToolBarPanelController::releaseSharedController();
    // The views go before their window.
    for (auto& made : m_buttons)
        if (made)
            made->removeFromSuperview();
    m_topDragArea->removeFromSuperview();
    m_bottomDragArea->removeFromSuperview();
    m_backgroundView->removeFromSuperview();
}

// Two groups of observers are kept apart because they live in different centres: m_observations in
// the default centre and m_windowObservations in the window system's. The destructor has to give
// each token back to the centre it came from.
void ZAMToolBarWindowController::observeNotifications()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    const auto observe = [this, &center](const char* name, void (ZAMToolBarWindowController::*handler)()) {
        m_observations.push_back(
            center.addObserver(name, [lifetime = std::weak_ptr(m_lifetime), handler](const platform::Notification&) {
                // Locking fails once the controller has been destroyed, and the notification is
                // then ignored.
                if (const auto self = lifetime.lock())
                    ((*self)->*handler)();
            }));
    };
    observe(
        GraphicCanvasUserOperationDidEndNotification, &ZAMToolBarWindowController::graphicCanvasUserOperationDidEnd);
    observe(ZAMCameraViewWillCloseNotification, &ZAMToolBarWindowController::cameraWindowWillClose);
    observe(ZAMDidChangeScreenParametersNotification, &ZAMToolBarWindowController::screenDidChange);
    const platform::Window& own = m_window->window();
    m_windowObservations.push_back(platform::observeWindowNotification(own, platform::kWindowWillMoveNotification,
        [this](const platform::Notification& notification) { windowWillMove(notification); }));
    m_windowObservations.push_back(platform::observeWindowNotification(
        own, platform::kWindowDidMoveNotification, [this](const platform::Notification&) { windowDidMove(); }));
}

void ZAMToolBarWindowController::initialWindowSetup()
{
    platform::Window& window = m_window->window();
    window.setLevel(kWindowLevel);
    window.setRole(platform::WindowRole::ToolBar);
    window.setJoinsAllSpaces(true);
    m_window->setMovableByWindowBackground(true);
    windowSettings();
}

void ZAMToolBarWindowController::windowSettings()
{
    m_window->setIgnoreVirtualMouseEvent(false);
}

void ZAMToolBarWindowController::setOwnerView()
{
    // The background goes back to the content view under the buttons, sized to it.
    m_backgroundView->removeFromSuperview();
    platform::PenAwareNode& content = m_window->contentView();
    content.addSubview(*m_backgroundView);
    m_backgroundView->setFrame(Rect(Point(), m_window->frame().size));
    // The drag areas and buttons are added again after the background, repeating the constructor's
    // order. Adding the background alone would put it last among the subviews and so over the
    // controls.
    for (auto* view : {static_cast<platform::PenAwareNode*>(m_topDragArea.get()),
             static_cast<platform::PenAwareNode*>(m_bottomDragArea.get())})
        content.addSubview(*view);
    for (auto& made : m_buttons)
        if (made)
            content.addSubview(*made);
    windowSettings();
}

std::shared_ptr<platform::Window> ZAMToolBarWindowController::window() const
{
    return m_window->platformWindow();
}

// Gives null for a number outside the control range and for a control that is not a button.
// Callers that name a fixed button use the result without a test, so they must pass only controls
// for which the constructor made one.
ZAMButton* ZAMToolBarWindowController::button(Control control) const
{
    if (control < 0 || control >= kControlCount)
        return nullptr;
    return m_buttons[static_cast<std::size_t>(control)].get();
}

// The counterpart of button for the two drag areas; placeButtons tries button first and then this.
ZAMToolBarImageView* ZAMToolBarWindowController::view(Control control) const
{
    if (control == kTopDragArea)
        return m_topDragArea.get();
    if (control == kBottomDragArea)
        return m_bottomDragArea.get();
    return nullptr;
}

void ZAMToolBarWindowController::showWindow(ZAMActionSender* sender)
{
    platform::Window& window = m_window->window();
    // A visible bar is taken off the screen before the switch, so that the test at the end sees
    // what the switch decided and not the earlier state.
    if (window.isVisible())
        window.orderOut();
    switch (m_services->currentZAMMode()) {
    case 0: switchAnnotationMode(sender); break;
    case 3: switchMouseMode(sender); break;
    default:
        // The desktop is captured before the whiteboard comes up, and after the bar itself was
        // ordered out. Modes 1 and 2 arrive here, as does any value other than 0 and 3.
        m_services->captureDesktopBG();
        switchWhiteboardMode(sender);
        break;
    }
    // Brought to the front only when the switch left the window shown.
    if (window.isVisible())
        window.orderFront();
}

void ZAMToolBarWindowController::close()
{
    m_window->window().close();
}

// --- Layout ------------------------------------------------------------------------------------------------

Form ZAMToolBarWindowController::form(ButtonSet set) const
{
    return Form {set, isStandardSize(), isVertical()};
}

// Gives the point that mode changes keep fixed. modeWindowFrame rounds origins down, so a centre
// worked out again from the frame would creep. With centre x 500 and width 301 the origin is
// floor(349.5) = 349, whose middle is 499.5; a following width of 400 would then start at 299. The
// remembered centre of 500 gives 300.
std::optional<Point> ZAMToolBarWindowController::modeCentre() const
{
    const Rect current = m_window->frame();
    if (current.size.width <= 0 || current.size.height <= 0)
        return std::nullopt;
    // The remembered centre counts only while the window still has exactly the frame that the last
    // mode change left. Once the bar has been moved or resized in another way, the middle of its
    // present frame is used.
    if (m_modeLayout && m_modeLayout->frame == current)
        return m_modeLayout->centre;
    return Point(current.midX(), current.midY());
}

Rect ZAMToolBarWindowController::modeWindowFrame(ButtonSet set) const
{
    // The bar keeps its centre when its size changes, so that a bar centred on the screen stays centred
    // when a mode of another width comes; a bar that has no size yet keeps its origin.
    const Size size = windowSize(form(set));
    const std::optional<Point> centre = modeCentre();
    if (!centre)
        return Rect(m_window->frame().origin, size);
    return Rect(
        std::floor(centre->x - size.width / 2), std::floor(centre->y - size.height / 2), size.width, size.height);
}

// Sets visibility, window frame and background size, but not the buttons' final places: they stay
// stacked on the save button's frame until placeButtons runs for the same set.
// whiteboardWindowDidResize shows the order.
void ZAMToolBarWindowController::setModeAppearance(ButtonSet set)
{
    hideAllButtons();
    moveAllButtonsToLeft();
    showButtons(set);
    // The centre must be read before setFrame, since modeCentre works from the window's current
    // frame and the stored layout.
    const std::optional<Point> centre = modeCentre();
    const Rect frame = modeWindowFrame(set);
    m_window->setFrame(frame);
    m_modeLayout.reset();
    // The frame is read back from the window instead of reusing the computed one, so that
    // modeCentre later compares with what the window really holds. A bar that had no size has no
    // centre to remember, and the layout stays empty.
    if (centre)
        m_modeLayout = ModeLayout {m_window->frame(), *centre};
    m_backgroundView->setFrame(Rect(Point(), frame.size));
    m_window->window().setLevel(kWindowLevel);
}

void ZAMToolBarWindowController::setAnnotationModeAppearance()
{
    setModeAppearance(kAnnotationSet);
}

// The whiteboard's button set depends on the stored width class. This method,
// showWhiteboardModeButtons, whiteboardModeWindowFrame and whiteboardModeButtonsPosition must all
// run with the same class, so updateWhiteboardModeToolbarType belongs before them and not between
// them.
void ZAMToolBarWindowController::setWhiteboardModeAppearance()
{
    setModeAppearance(buttonSetForMode(1, m_whiteboardToolBarSizeType));
}

void ZAMToolBarWindowController::setMouseModeAppearance()
{
    setModeAppearance(kMouseSet);
}

Rect ZAMToolBarWindowController::annotationModeWindowFrame() const
{
    return modeWindowFrame(kAnnotationSet);
}

// Only computes the frame around the present centre; the window is not moved.
Rect ZAMToolBarWindowController::whiteboardModeWindowFrame() const
{
    return modeWindowFrame(buttonSetForMode(1, m_whiteboardToolBarSizeType));
}

Rect ZAMToolBarWindowController::MouseModeWindowFrame() const
{
    return modeWindowFrame(kMouseSet);
}

void ZAMToolBarWindowController::placeButtons(ButtonSet set)
{
    const Form shape = form(set);
    for (int index = 0; index < kControlCount; ++index) {
        const auto control = static_cast<Control>(index);
        const std::optional<Rect> frame = controlFrame(shape, control);
        // A control that has no place in this form keeps the frame it had, which after
        // setModeAppearance is the save button's. It does not show there as long as it is not
        // among the visible buttons of the set.
        if (!frame)
            continue;
        if (ZAMButton* made = button(control))
            made->setFrame(*frame);
        else if (ZAMToolBarImageView* area = view(control))
            area->setFrame(*frame);
    }
    // The pictures follow the placement because their names depend on the same things as the form,
    // namely orientation and size, and in part on the mode and the whiteboard width class.
    updateButtonsImage();
    updateButtonsAlternateImage();
    updateButtonsDisableImage();
    setupBackgroundImageViews();
    setupDragAreaImageViews();
}

void ZAMToolBarWindowController::annotationModeButtonsPosition()
{
    placeButtons(kAnnotationSet);
}

void ZAMToolBarWindowController::whiteboardModeButtonsPosition()
{
    placeButtons(buttonSetForMode(1, m_whiteboardToolBarSizeType));
}

void ZAMToolBarWindowController::mouseModeButtonsPosition()
{
    placeButtons(kMouseSet);
}

// Only unhides, so buttons of an earlier set stay visible unless hideAllButtons ran first. Each
// control that visibleButtons lists must be a button, as the pointer is used without a test.
void ZAMToolBarWindowController::showButtons(ButtonSet set)
{
    for (const Control control : visibleButtons(set))
        button(control)->setHidden(false);
}

void ZAMToolBarWindowController::showAnnotationModeButtons()
{
    showButtons(kAnnotationSet);
}

void ZAMToolBarWindowController::showWhiteboardModeButtons()
{
    showButtons(buttonSetForMode(1, m_whiteboardToolBarSizeType));
}

void ZAMToolBarWindowController::showMouseModeButtons()
{
    showButtons(kMouseSet);
}

void ZAMToolBarWindowController::hideAllButtons()
{
    for (auto& made : m_buttons)
        if (made)
            made->setHidden(true);
}

void ZAMToolBarWindowController::moveAllButtonsToLeft()
{
    // The save button is itself among those moved and simply gets its own frame back, so the
    // common place does not change.
    const Rect saveFrame = button(kSaveButton)->frame();
    for (auto& made : m_buttons)
        if (made)
            made->setFrame(saveFrame);
}

void ZAMToolBarWindowController::updateWhiteboardModeToolbarType()
{
    m_whiteboardToolBarSizeType = whiteboardWidthClass(m_services->whiteboardMode(), isVertical(), isStandardSize(),
        m_services->editWindowFrame(), m_services->editTitleFrameHeight());
}

// The order matters: the width class picks the button set, the set gives the window its size, and
// only then are the buttons taken from the stack and placed.
void ZAMToolBarWindowController::whiteboardWindowDidResize()
{
    if (m_services->currentZAMMode() != 2)
        return;
    updateWhiteboardModeToolbarType();
    setWhiteboardModeAppearance();
    whiteboardModeButtonsPosition();
}

void ZAMToolBarWindowController::loadWindowInitialPosition(std::int32_t previousMode, const Rect& barFrame)
{
    // Only a previous mode of -1 leads to the initial placement. With any other value the bar
    // stays where it is.
    if (previousMode != -1)
        return;
    m_window->setFrameOrigin(initialOrigin(barFrame));
}

// Across the target, a horizontal bar is centred and a vertical one stands 10 from the right edge.
// With a target that starts at x 0 and is 1920 wide, a horizontal bar of width 600 gets x 960 -
// 300 = 660, and a vertical bar of width 80 gets 1920 - 80 - 10 = 1830.
Point ZAMToolBarWindowController::initialOrigin(const Rect& barFrame) const
{
    const Rect target = m_services->targetFrame();
    if (isVertical())
        return Point(
            target.minX() + target.width() - barFrame.width() - 10, target.height() / 2 - barFrame.height() / 2);
    return Point(target.minX() + target.width() / 2 - barFrame.width() / 2, 10);
}

// The saved origin serves once. It is cleared after use, so a second call without a newly saved
// origin falls back to the initial place.
void ZAMToolBarWindowController::restoreFullScreenOrigin(const Rect& barFrame)
{
    m_window->setFrameOrigin(m_fullScreenOrigin.value_or(initialOrigin(barFrame)));
    m_fullScreenOrigin.reset();
}

// --- Pictures and tool tips --------------------------------------------------------------------------------

std::optional<platform::Image> ZAMToolBarWindowController::picture(const std::string& name) const
{
    return m_services->imageNamed(name);
}

void ZAMToolBarWindowController::localizeControls()
{
    for (int index = 0; index < kControlCount; ++index)
        if (ZAMButton* made = button(static_cast<Control>(index)))
            made->setTooltipStringForVM(m_services->localizedString(tooltipKey(static_cast<Control>(index))));
}

void ZAMToolBarWindowController::updateButtonsImage()
{
    const std::int32_t mode = m_services->currentZAMMode();
    const bool standard = isStandardSize();
    // When there is no picture name for the mode, the mode button keeps the picture it already
    // has.
    if (const auto name = modePictureName(mode, "Normal", isVertical(), standard))
        m_modeButton->setImage(picture(*name));
    // The stem is used without a test, so a control may be added to these lists only if
    // buttonPictureStem knows it for every mode and width class that can occur here.
    for (const Control control : {kSaveButton, kCaptureButton, kPageUpButton, kPageDownButton, kTextButton,
             kSelectionButton, kUndoButton, kRedoButton, kDeleteButton, kEditToolsButton})
        button(control)->setImage(picture(
            buttonPictureName(*buttonPictureStem(control, mode, m_whiteboardToolBarSizeType), "Normal", standard)));
    // The drawing tools and colour buttons are in neither of the lists around this call.
    updatePenSettingsButton();
    for (const Control control : {kEraserButton, kExitButton, kToolboxButton})
        button(control)->setImage(picture(
            buttonPictureName(*buttonPictureStem(control, mode, m_whiteboardToolBarSizeType), "Normal", standard)));
}

void ZAMToolBarWindowController::updateButtonsAlternateImage()
{
    const std::int32_t mode = m_services->currentZAMMode();
    const bool standard = isStandardSize();
    if (const auto name = modePictureName(mode, "Press", isVertical(), standard))
        m_modeButton->setAlternateImage(picture(*name));
    // These are the same thirteen controls that get a normal picture in updateButtonsImage; a
    // control added to one list usually belongs in the other as well.
    for (const Control control :
        {kSaveButton, kCaptureButton, kPageUpButton, kPageDownButton, kEraserButton, kEditToolsButton, kTextButton,
            kSelectionButton, kUndoButton, kRedoButton, kDeleteButton, kExitButton, kToolboxButton})
        button(control)->setAlternateImage(picture(
            buttonPictureName(*buttonPictureStem(control, mode, m_whiteboardToolBarSizeType), "Press", standard)));
}

void ZAMToolBarWindowController::updateButtonsDisableImage()
{
    const bool standard = isStandardSize();
    // These are the three buttons whose enabling depends on a condition of their own, as
    // enableControls shows. The stem is always asked for mode 0 and width class 0, so the disabled
    // picture does not vary with the mode.
    for (const Control control : {kUndoButton, kRedoButton, kCaptureButton})
        button(control)->setDisableImage(
            picture(buttonPictureName(*buttonPictureStem(control, 0, 0), "Disable", standard)));
}

void ZAMToolBarWindowController::setupBackgroundImageViews()
{
    m_backgroundView->setImage(picture(backgroundPictureName(
        m_services->currentZAMMode(), m_whiteboardToolBarSizeType, isVertical(), isStandardSize())));
    m_backgroundView->update();
}

void ZAMToolBarWindowController::setupDragAreaImageViews()
{
    // Both drag areas share one picture, chosen by orientation and size alone; the mode plays no
    // part.
    const std::string name = dragAreaPictureName(isVertical(), isStandardSize());
    for (ZAMToolBarImageView* area : {m_topDragArea.get(), m_bottomDragArea.get()}) {
        area->setImage(picture(name));
        area->update();
    }
}

// --- Enabling ----------------------------------------------------------------------------------------------

void ZAMToolBarWindowController::disableControls()
{
    for (const Control control : kEnabledButtons)
        button(control)->setEnabled(false);
}

// Undo, redo and capture are set from their own conditions and then left out of the loop. Enabling
// them with the rest would, for example, turn undo on when there is nothing to undo.
void ZAMToolBarWindowController::enableControls()
{
    updateUndoRedoButton();
    updateCaptureButton();
    for (const Control control : kEnabledButtons)
        if (control != kUndoButton && control != kRedoButton && control != kCaptureButton)
            button(control)->setEnabled(true);
}

void ZAMToolBarWindowController::updateUndoRedoButton()
{
    button(kUndoButton)->setEnabled(m_services->activeCanUndo());
    button(kRedoButton)->setEnabled(m_services->activeCanRedo());
}

void ZAMToolBarWindowController::updateCaptureButton()
{
    // The button goes off as soon as the page count reaches the limit, not only when it passes it.
    button(kCaptureButton)->setEnabled(m_services->whiteboardPageCount() < kMaxWhiteboardPages);
}

void ZAMToolBarWindowController::graphicCanvasUserOperationDidEnd()
{
    updateUndoRedoButton();
    m_services->updateQuickToolBarsUndoRedo();
}

// --- Moving ------------------------------------------------------------------------------------------------

void ZAMToolBarWindowController::windowWillMove(const platform::Notification& notification)
{
    // The sub panel closes on every move, before the pen is looked up, so this also holds for
    // moves that name no pen.
    closeZAMSubPanel();
    const auto found = notification.userInfo.find(kZAMVirtualHIDMouseKey);
    if (found == notification.userInfo.end())
        return;
    // The notification carries only an identifier. It may match no pen, and the last user then
    // stays as it was.
    ZAMVirtualHIDMouseInterface* pen = m_services->virtualMouseFromIdentifier(found->second.integerValue());
    if (!pen)
        return;
    m_services->closeQuickToolBarControl(pen);
    m_services->setLastOperationUser(pen);
    updatePenSettingsButton();
}

void ZAMToolBarWindowController::windowDidMove()
{
    // In mode 2 the bar is not pulled back at each step of a drag; mouseUp does that once, after a
    // delay and against the edit window instead of the screen.
    if (m_services->currentZAMMode() != 2)
        m_services->moveInsideScreenIfNeeds(m_window->window());
}

void ZAMToolBarWindowController::mouseUp()
{
    if (m_services->currentZAMMode() != 2)
        return;
    // A release while an earlier timer is pending starts the wait anew, so several quick drags end
    // in a single correction, kMoveInsideDelay after the last release.
    if (m_moveInsideTimer)
        m_moveInsideTimer->invalidate();
    m_moveInsideTimer = platform::TimerScheduler::main().scheduledTimer(
        kMoveInsideDelay, false, [lifetime = std::weak_ptr(m_lifetime)] {
            const auto self = lifetime.lock();
            if (!self)
                return;
            ZAMToolBarWindowController& bar = **self;
            // The handle is dropped before the bar is moved, because this timer does not repeat
            // and there is nothing left for a later mouseUp or the destructor to cancel.
            bar.m_moveInsideTimer.reset();
            bar.m_services->moveInsideEditWindow(bar.m_window->window());
        });
}

void ZAMToolBarWindowController::mouseDown()
{
    // A press that arrives through the background view is credited to the system cursor; a move
    // that names a pen is credited to that pen in windowWillMove. Both record the user first and
    // refresh the pen settings button afterwards.
    ZAMVirtualHIDMouseInterface* cursor = m_services->virtualMouseOfSystemCursor();
    m_services->closeQuickToolBarControl(cursor);
    m_services->setLastOperationUser(cursor);
    updatePenSettingsButton();
    // These are the two modes, among those showWindow names or handles by default, in which the
    // whiteboard is up, so a press on the bar also brings the canvas's parent forward.
    const std::int32_t mode = m_services->currentZAMMode();
    if (mode == 1 || mode == 2)
        m_services->makeCanvasParentKeyAndFront();
}

void ZAMToolBarWindowController::screenDidChange()
{
    // The bounds are the same as after a drag: the edit window in mode 2, the screen otherwise.
    // Here the correction is made at once, without mouseUp's delay.
    if (m_services->currentZAMMode() == 2)
        m_services->moveInsideEditWindow(m_window->window());
    else
        m_services->moveInsideScreenIfNeeds(m_window->window());
}
