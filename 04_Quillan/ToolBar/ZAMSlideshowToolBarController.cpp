/*
 * Runs a small floating tool bar for slide shows together with the colour panel that opens from
 * one of its buttons. A click goes through a stored member pointer to a handler, which either
 * calls the slideshow manager or posts a key press through the services the manager provides. Size
 * and position live in the preferences rather than in the controller, so layout code reads them
 * again each time and a new size must be stored before the layout runs. Window notifications close
 * the colour panel, pull the bar back onto the screen and store its position. Button, menu and
 * colour callbacks hold a weak pointer to the controller and do nothing once it is gone.
 */
#include "04_Quillan/ToolBar/ZAMSlideshowToolBarController.h"

#include "04_Quillan/ToolBar/ZAMSlideshowManager.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"
#include "04_Quillan/Window/ZAMButton.h"
#include "04_Quillan/Window/ZAMMatrix.h"

#include "platform/foundation/Locale.h"
#include "platform/graphics/Color.h"
#include "platform/ui/WindowSystem.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPalette>

using platform::Color;
using platform::Point;
using platform::Rect;

namespace {

constexpr std::uint16_t kKeyPageUp = 116, kKeyPageDown = 121, kKeyEscape = 53;
// Both widths leave 12 points right of the last button: 266 + 32 + 12 = 310 for the full bar and
// 110 + 32 + 12 = 154 for the simple one. A changed frame needs its width changed too.
constexpr double kHeight = 40, kFullWidth = 310, kSimpleWidth = 154;
constexpr double kSwatch = 30;

// Frames of full (size 1) and simple (size 0) bars, in the order of the buttons.
constexpr std::array<std::array<double, 4>, ZAMSlideshowToolBarController::kButtonCount> kFullFrames {
    {{12, 4, 32, 32}, {51, 4, 32, 32}, {90, 4, 32, 32}, {129, 4, 32, 32}, {168, 4, 32, 32}, {207, 4, 32, 32},
        {246, 4, 20, 32}, {266, 16, 32, 20}}};
// A negative x marks a button the simple bar lacks; updateToolPanelSize hides it by that sign, so
// a visible button must start at x 0 or more.
constexpr std::array<std::array<double, 4>, ZAMSlideshowToolBarController::kButtonCount> kSimpleFrames {
    {{12, 4, 32, 32}, {51, 4, 32, 32}, {-32, -32, 32, 32}, {-32, -32, 32, 32}, {-32, -32, 32, 32}, {-32, -32, 32, 32},
        {90, 4, 20, 32}, {110, 16, 32, 20}}};
// The buttons' glyphs, our own stand-ins for pictures.
constexpr std::array<const char*, ZAMSlideshowToolBarController::kButtonCount> kGlyphs {
    "◀", "▶", "↖", "✎", "●", "⌫", "▾", "✕"};
constexpr std::array<const char*, ZAMSlideshowToolBarController::kButtonCount> kTooltips {"STR_TOOLTIP_PPT_BACK",
    "STR_TOOLTIP_PPT_NEXT", "STR_TOOLTIP_PPT_ARROW", "STR_TOOLTIP_PEN", "STR_TOOLTIP_PPT_COLOR",
    "STR_TOOLTIP_CLEAR_SCREEN", "", "STR_TOOLTIP_SLIDESHOW_EXIT"};

std::string localized(const char* key)
{
    return platform::LocalizedStrings::main().localizedString(key, "");
}

// The palette colour shows only because autoFillBackground is switched on as well; a child widget
// does not paint its Window colour by itself. A window without a content widget is left as it is.
void fill(ZAMWindow& window, const Color& color)
{
    if (QWidget* content = window.contentWidget()) {
        QPalette palette = content->palette();
        palette.setColor(QPalette::Window, color.toQColor());
        content->setPalette(palette);
        content->setAutoFillBackground(true);
    }
}

} // namespace

// --- ZAMSlidshowColorButtonCell ----------------------------------------------------------------------------

void ZAMSlidshowColorButtonCell::drawBezelWithFrame(QImage& canvas, const Rect& frame) const
{
    QPainter painter(&canvas);
    const bool lit = highlighted || isOn();
    painter.fillRect(
        frame.toQRectF(), (lit ? Color::colorButtonHighlightColor() : Color::colorButtonColor()).toQColor());
    // The bezel colour stays visible as a frame around the swatch, which is how a highlighted or
    // chosen cell is told apart.
    const Rect swatch = frame.insetBy(4, 4);
    painter.fillRect(swatch.toQRectF(), Color::slideshowColorWithIndex(tag).toQColor());
    painter.setPen(QPen(Qt::darkGray, 1));
    // The half-point shift puts the 1-point pen on pixel centres. For a 30-point cell the swatch
    // is 22 wide, and the outline runs from 0.5 to 21.5 within it, so the stroke covers 0 to 22
    // and does not spill into the margin.
    painter.drawRect(QRectF(swatch.minX() + 0.5, swatch.minY() + 0.5, swatch.width() - 1, swatch.height() - 1));
}

// --- ZAMSlideshowColorPanelController ----------------------------------------------------------------------

ZAMSlideshowColorPanelController::ZAMSlideshowColorPanelController(ZAMSlideshowManager& manager)
    : m_window(std::make_unique<ZAMBorderlessWindow>(Rect(0, 0, kSwatch, kSwatch * kColorCount), 0, kWindowLevel)),
      m_slideshowManager(manager),
      m_lifetime(std::make_shared<ZAMSlideshowColorPanelController*>(this))
{
    m_colorMatrix = std::make_unique<ZAMMatrix>(Rect(0, 0, kSwatch, kSwatch * kColorCount), kColorCount, 1,
        platform::Size(kSwatch, kSwatch), platform::Size(),
        [] { return std::make_unique<ZAMSlidshowColorButtonCell>(); });
    // The tag is the row and also the slide-show colour index: the cell paints from it, and
    // selectColorButton hands the same row number to the manager.
    for (int row = 0; row < kColorCount; ++row)
        m_colorMatrix->cellAtRowColumn(row, 0)->tag = row;
    m_colorMatrix->setAction([lifetime = std::weak_ptr(m_lifetime)](ZAMMatrix& sender) {
        if (const auto self = lifetime.lock())
            (*self)->selectColorButton(sender);
    });
    m_window->contentView().addSubview(*m_colorMatrix);
    fill(*m_window, Color::toolBarBackgroundColor());
    m_window->setMovableByWindowBackground(false);
    windowDidLoad();
}

ZAMSlideshowColorPanelController::~ZAMSlideshowColorPanelController()
{
    // The matrix goes while the window whose content view holds it still exists.
    m_colorMatrix.reset();
}

void ZAMSlideshowColorPanelController::windowDidLoad()
{
    m_window->window().setJoinsAllSpaces(true);
    m_window->setIsNoCapture(true);
}

bool ZAMSlideshowColorPanelController::isVisible() const
{
    return m_window->window().isVisible();
}

void ZAMSlideshowColorPanelController::show()
{
    m_window->window().orderFront();
}

void ZAMSlideshowColorPanelController::close()
{
    m_window->window().orderOut();
}

// Finds the chosen row by comparing cell pointers, then silences the panel and its parent bar,
// starts the colour change and hides the panel without waiting for the result. With no matching
// row it returns before touching either window.
void ZAMSlideshowColorPanelController::selectColorButton(ZAMMatrix& sender)
{
    int index = -1;
    for (int row = 0; row < sender.numberOfRows(); ++row)
        if (sender.cellAtRowColumn(row, 0) == sender.selectedCell())
            index = row;
    if (index < 0)
        return;
    const Color color = Color::slideshowColorWithIndex(index);
    // The parent is a borrowed pointer and may be null if none was set. The tool bar sets itself
    // before showing the panel, and it declares its window before the panel, so the panel is
    // destroyed first.
    platform::Window* parent = m_parentWindow ? &m_parentWindow->window() : nullptr;
    // Input is switched off before setColor is called, so that a callback run at once still has
    // the last word. The callback is the place that switches it on again, so the manager has to
    // run it however the change ends.
    m_window->window().setIgnoresMouseEvents(true);
    m_window->setIgnoreVirtualMouseEvent(true);
    if (parent) {
        parent->setIgnoresMouseEvents(true);
        m_parentWindow->setIgnoreVirtualMouseEvent(true);
    }
    m_slideshowManager.services().hideToolTips();
    // Both windows take the mouse and pens again once the change has ended.
    m_slideshowManager.setColor(color, index, [lifetime = std::weak_ptr(m_lifetime)] {
        // The change may end after the panel has been destroyed; the lock then fails and no window
        // is touched.
        const auto self = lifetime.lock();
        if (!self)
            return;
        ZAMSlideshowColorPanelController& panel = **self;
        panel.m_window->window().setIgnoresMouseEvents(false);
        panel.m_window->setIgnoreVirtualMouseEvent(false);
        if (panel.m_parentWindow) {
            panel.m_parentWindow->window().setIgnoresMouseEvents(false);
            panel.m_parentWindow->setIgnoreVirtualMouseEvent(false);
        }
    });
    close();
}

void ZAMSlideshowColorPanelController::setWindowPos(Point origin)
{
    m_window->setFrameOrigin(origin);
}

void ZAMSlideshowColorPanelController::setCurrentColorIndex(int index)
{
    if (index >= 0 && index < m_colorMatrix->numberOfRows())
        m_colorMatrix->selectCell(m_colorMatrix->cellAtRowColumn(index, 0));
}

void ZAMSlideshowColorPanelController::deSelectColorIndex()
{
    m_colorMatrix->selectCell(nullptr);
}

// --- ZAMSlideshowToolBarController -------------------------------------------------------------------------

ZAMSlideshowToolBarController::ZAMSlideshowToolBarController(ZAMSlideshowManager& manager)
    : m_window(std::make_unique<ZAMBorderlessWindow>(Rect(0, 0, kFullWidth, kHeight), 0, kWindowLevel, true)),
      m_resizeMenu(std::make_unique<QMenu>()),
      m_slideshowManager(manager),
      m_lifetime(std::make_shared<ZAMSlideshowToolBarController*>(this))
{
    using Action = void (ZAMSlideshowToolBarController::*)();
    // Indexed by Button, like the glyphs, tooltips and both frame tables. A new button needs an
    // entry at the same position in all of them.
    static constexpr std::array<Action, kButtonCount> kActions {&ZAMSlideshowToolBarController::selectPageUpButton,
        &ZAMSlideshowToolBarController::selectPageDownButton, &ZAMSlideshowToolBarController::selectCursorButton,
        &ZAMSlideshowToolBarController::selectPenButton, &ZAMSlideshowToolBarController::selectColorButton,
        &ZAMSlideshowToolBarController::selectClearButton, &ZAMSlideshowToolBarController::selectResizeButton,
        &ZAMSlideshowToolBarController::selectExitButton};
    fill(*m_window, Color::toolBarBackgroundColor());
    for (std::size_t which = 0; which < kButtonCount; ++which) {
        auto cell = std::make_unique<ZAMButtonCell>();
        cell->title = kGlyphs[which];
        cell->showsStateByChangingBackground = false;
        m_buttons[which] = std::make_unique<ZAMButton>(std::move(cell));
        m_buttons[which]->setFocusPolicy(Qt::NoFocus);
        // The lambda keeps a weak pointer and a member pointer instead of this, so an action that
        // fires after destruction finds nothing to lock.
        m_buttons[which]->setAction([lifetime = std::weak_ptr(m_lifetime), method = kActions[which]](ZAMButton&) {
            if (const auto self = lifetime.lock())
                ((*self)->*method)();
        });
        m_window->contentView().addSubview(*m_buttons[which]);
    }
    // The item number equals the stored size, 0 for simple and 1 for full. updateResizeButton and
    // localizeControls rely on this order of creation.
    for (int item = 0; item < 2; ++item) {
        QAction* action = m_resizeMenu->addAction(QString());
        action->setCheckable(true);
        QObject::connect(action, &QAction::triggered, [lifetime = std::weak_ptr(m_lifetime), item] {
            if (const auto self = lifetime.lock())
                item == 0 ? (*self)->selectSimpleMenuItem() : (*self)->selectFullMenuItem();
        });
    }
    auto& windows = m_window->window().windowSystem().notificationCenter();
    const platform::Window* own = m_window->platformWindow().get();
    // The notification centre belongs to the window system and serves other windows too, so each
    // handler runs only when the notification's object is this bar's own window. These lambdas
    // capture this directly, which is why the tokens are kept for the destructor to remove.
    const auto observe = [&](const char* name, void (ZAMSlideshowToolBarController::*handler)()) {
        m_windowObservations.push_back(
            windows.addObserver(name, [this, own, handler](const platform::Notification& note) {
                if (note.object == own)
                    (this->*handler)();
            }));
    };
    observe(platform::kWindowWillMoveNotification, &ZAMSlideshowToolBarController::windowWillMove);
    observe(platform::kWindowDidMoveNotification, &ZAMSlideshowToolBarController::windowDidMove);
    observe(platform::kWindowWillCloseNotification, &ZAMSlideshowToolBarController::windowWillClose);

    windowDidLoad();
    m_window->setMovableByWindowBackground(true);
    m_colorPanel = std::make_unique<ZAMSlideshowColorPanelController>(manager);
}

ZAMSlideshowToolBarController::~ZAMSlideshowToolBarController()
{
    // The observers hold a raw this, so they must go before anything they use. Removing them needs
    // the window, which as a member outlives this body.
    for (const auto token : m_windowObservations)
        m_window->window().windowSystem().notificationCenter().removeObserver(token);
    for (auto& made : m_buttons)
        made.reset();
}

ZAMSlideshowServices& ZAMSlideshowToolBarController::services() const
{
    return m_slideshowManager.services();
}

// The size is applied before the position, because adjustLaunchPosition works from the frame's
// current width and height.
void ZAMSlideshowToolBarController::windowDidLoad()
{
    localizeControls();
    m_window->window().setJoinsAllSpaces(true);
    updateToolPanelSize();
    adjustLaunchPosition();
    updateControls();
    m_window->setIsNoCapture(true);
}

void ZAMSlideshowToolBarController::localizeControls()
{
    m_resizeMenu->actions()[0]->setText(QString::fromStdString(localized("STR_PPT_SIMPLE")));
    m_resizeMenu->actions()[1]->setText(QString::fromStdString(localized("STR_PPT_FULL")));
    for (std::size_t which = 0; which < kButtonCount; ++which)
        if (*kTooltips[which])
            m_buttons[which]->setTooltipStringForVM(localized(kTooltips[which]));
}

// Reads size and position from the preferences again before ordering the window to the front, so
// changes stored since the last showing take effect. The size comes first, as the position depends
// on it.
void ZAMSlideshowToolBarController::showSlideshowToolBar()
{
    updateResizeButton();
    updateToolPanelSize();
    adjustLaunchPosition();
    m_window->window().orderFront();
}

void ZAMSlideshowToolBarController::closeSlideshowToolBar()
{
    m_colorPanel->close();
    // The bar is closed, not just ordered out like the colour panel: its position is stored by the
    // handler of the will-close notification.
    m_window->window().close();
}

void ZAMSlideshowToolBarController::updateToolPanelSize()
{
    // Any stored value other than 1 gives the simple layout, whereas updateResizeButton checks an
    // item only on an exact match, so a value such as 2 would leave both items unchecked.
    const bool full = services().preferences().officeToolBarSize() == 1;
    // The origin is kept, so the bar grows and shrinks at its right edge.
    m_window->setFrame(Rect(m_window->frame().origin, platform::Size(full ? kFullWidth : kSimpleWidth, kHeight)));
    const auto& frames = full ? kFullFrames : kSimpleFrames;
    for (std::size_t which = 0; which < kButtonCount; ++which) {
        const auto& f = frames[which];
        m_buttons[which]->setFrame(Rect(f[0], f[1], f[2], f[3]));
        m_buttons[which]->setHidden(f[0] < 0);
    }
    // Called directly because a wider bar can leave the screen without its origin moving. On a
    // 1920-point screen a simple bar at x 1746 ends at 1900, but the full one would end at 2056.
    windowDidMove();
    updateBackgroundImageView();
}

void ZAMSlideshowToolBarController::updateBackgroundImageView()
{
    m_backgroundImageName = services().preferences().officeToolBarSize() == 1
        ? "SlideshowToolBar_Background_Normal.png"
        : "SlideshowToolBar_Background_Minimum.png";
    if (QWidget* content = m_window->contentWidget())
        content->update();
}

void ZAMSlideshowToolBarController::updateResizeButton()
{
    const std::int32_t size = services().preferences().officeToolBarSize();
    for (int item = 0; item < 2; ++item)
        m_resizeMenu->actions()[item]->setChecked(item == size);
}

void ZAMSlideshowToolBarController::adjustLaunchPosition()
{
    const Rect screen = services().targetFrame();
    const platform::Size size = m_window->frame().size;
    Point origin = services().preferences().officeToolBarPosition();
    // A position of (0, 0) stands for none stored. The bar then goes to the lower right: on a
    // screen starting at 0 and 1920 wide, the full bar gets x = 1920 - 310 - 20 = 1590 and y = 20.
    if (origin == Point(0, 0)) {
        origin = Point(screen.minX() + screen.width() - size.width - 20, 20);
    } else if (!screen.containsRect(Rect(origin, size))) {
        if (origin.x < 0)
            origin.x = 0;
        if (origin.x + size.width > screen.maxX())
            origin.x = screen.maxX() - size.width;
        if (origin.y < 0)
            origin.y = 0;
        if (origin.y + size.height > screen.height())
            origin.y = screen.height() - size.height;
    }
    m_window->setFrameOrigin(origin);
}

void ZAMSlideshowToolBarController::showSlideshowToolBarWithLocation(unsigned location, Point spot)
{
    m_colorPanel->close();
    const Rect screen = services().targetFrame();
    const double width = m_window->frame().width();
    // Worked out from the current width, then held between the screen's edges. On a screen from 0
    // to 1920 with the full bar, code 1 at x 100 gives -210, which becomes 0; code 5 at x 1800
    // would end at 2110, so x becomes 1610.
    double x = location < 3 ? spot.x - width : spot.x;
    if (x < screen.minX())
        x = screen.minX();
    if (x + width > screen.maxX())
        x = screen.maxX() - width;
    m_window->setFrameOrigin(Point(x, m_window->frame().minY()));
}

void ZAMSlideshowToolBarController::windowWillMove()
{
    // The panel gets its place once, when it opens, and does not follow the bar; left open, it
    // would stay behind.
    m_colorPanel->close();
}

void ZAMSlideshowToolBarController::windowDidMove()
{
    services().moveInsideScreenIfNeeds(m_window->window());
}

void ZAMSlideshowToolBarController::windowWillClose()
{
    // This is the origin that adjustLaunchPosition reads at the next showing.
    services().preferences().setOfficeToolBarPositionImmediateSave(m_window->frame().origin, true);
}

// Posts a press and then a release of the same key; without the second event the key would count
// as held down.
void ZAMSlideshowToolBarController::sendKey(std::uint16_t keyCode)
{
    m_colorPanel->close();
    services().sendKeyEvent(keyCode, true, 0);
    services().sendKeyEvent(keyCode, false, 0);
}

void ZAMSlideshowToolBarController::selectPageUpButton()
{
    sendKey(kKeyPageUp);
}

void ZAMSlideshowToolBarController::selectPageDownButton()
{
    sendKey(kKeyPageDown);
}

void ZAMSlideshowToolBarController::selectExitButton()
{
    sendKey(kKeyEscape);
}

void ZAMSlideshowToolBarController::selectCursorButton()
{
    m_colorPanel->close();
    m_slideshowManager.setCursor();
}

void ZAMSlideshowToolBarController::selectPenButton()
{
    m_colorPanel->close();
    m_slideshowManager.setPen();
}

void ZAMSlideshowToolBarController::selectClearButton()
{
    m_colorPanel->close();
    m_slideshowManager.clearAnnotation();
}

void ZAMSlideshowToolBarController::selectColorButton()
{
    // A second click on the colour button closes the open panel again.
    if (m_colorPanel->isVisible()) {
        m_colorPanel->close();
        return;
    }
    const Rect bar = m_window->frame();
    const Rect button = m_buttons[kColor]->frame();
    const double panelHeight = m_colorPanel->window().frame().height();
    // The panel hangs below the button with left edges aligned. Only its lower left corner is
    // tested, and if that is off the target screen the panel goes above. With the bar at y 20, 20
    // + 4 - 240 = -216 is outside a screen starting at 0, so it opens at 20 + 4 + 32 = 56; with
    // the bar at y 500 it stays below, at 264.
    Point origin(bar.minX() + button.minX(), bar.minY() + button.minY() - panelHeight);
    if (!services().targetFrame().containsPoint(origin))
        origin.y = bar.minY() + button.minY() + button.height();
    m_colorPanel->setWindowPos(origin);
    const std::optional<std::string> version = m_slideshowManager.getPowerPointVersionString();
    // The current colour is read back and preselected only for versions below 16.0.0. A later or
    // unknown version opens with no swatch selected. If no colour can be read, the previous
    // selection stays.
    if (version && ZAMSlideshowManager::isLessThanVersion(*version, "16.0.0")) {
        if (const std::optional<Color> current = m_slideshowManager.color())
            m_colorPanel->setCurrentColorIndex(Color::indexWithSlideshowColor(*current));
    } else {
        m_colorPanel->deSelectColorIndex();
    }
    // Must be set before a swatch can be clicked, since selectColorButton uses it to silence the
    // bar as well.
    m_colorPanel->setParentWindow(m_window.get());
    m_colorPanel->show();
}

void ZAMSlideshowToolBarController::selectResizeButton()
{
    m_colorPanel->close();
    QWidget* button = m_buttons[kResize].get();
    // Opens at the button's top right corner. popup returns at once, and the choice arrives later
    // through the triggered handlers set up in the constructor.
    m_resizeMenu->popup(button->mapToGlobal(QPoint(button->width(), 0)));
}

void ZAMSlideshowToolBarController::setSize(std::int32_t size)
{
    // Closed even when the size stays the same; the simple layout hides the colour button the
    // panel belongs to.
    m_colorPanel->close();
    ZAMPreferenceManager& preferences = services().preferences();
    if (preferences.officeToolBarSize() == size)
        return;
    // Stored first, because both updates below take the size from the preferences and not from the
    // argument.
    preferences.setOfficeToolBarSizeImmediateSave(size, true);
    updateToolPanelSize();
    updateResizeButton();
}

void ZAMSlideshowToolBarController::selectSimpleMenuItem()
{
    setSize(0);
}

void ZAMSlideshowToolBarController::selectFullMenuItem()
{
    setSize(1);
}
