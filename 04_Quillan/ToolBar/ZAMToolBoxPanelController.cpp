// The tool box panel: its three layouts, the visibility and enabling of its commands, its pictures
// and texts, and the camera's full-screen observers.

#include "04_Quillan/ToolBar/ZAMToolBoxPanelController.h"

#include "04_Quillan/ToolBar/ZAMToolBarWindowController.h"

#include <QPalette>

using platform::Color;
using platform::Point;
using platform::Rect;
using platform::Size;
using Cell = ZAMToolBoxPanelController::Cell;
using Item = ZAMToolBoxPanelController::Item;

namespace {

constexpr std::size_t kItems = ZAMToolBoxPanelController::kItemCount;
using CellTable = std::array<std::optional<Cell>, kItems>;
// Marks a button that the layout does not place: updatePanelSize changes its size but leaves its
// origin. The two entries that use it, paste in the first layout and help in the others, are
// hidden in those modes.
constexpr std::optional<Cell> kKeepsFrame = std::nullopt;

// The cells of the buttons in field order (new, open, export, print, settings, recent files,
// save, camera, magnifier, shade, spotlight, keyboard, paste, capture, help), per layout. Two
// buttons that share a cell are never shown together.
constexpr std::array<CellTable, ZAMToolBoxPanelController::kLayoutCount> kCells {{
    // Modes 0 and 3.
    {Cell {1, 3}, Cell {2, 3}, Cell {1, 3}, Cell {2, 3}, Cell {1, 2}, Cell {2, 1}, Cell {1, 1}, Cell {3, 3},
        Cell {4, 3}, Cell {3, 2}, Cell {4, 2}, Cell {3, 1}, kKeepsFrame, Cell {3, 1}, Cell {4, 1}},
    // Modes 1 and 2 with the bar at width class 0.
    {Cell {1, 3}, Cell {2, 3}, Cell {1, 2}, Cell {2, 2}, Cell {1, 1}, Cell {2, 1}, Cell {1, 1}, Cell {3, 3},
        Cell {4, 3}, Cell {3, 2}, Cell {4, 2}, Cell {3, 1}, Cell {4, 1}, Cell {3, 1}, kKeepsFrame},
    // The whiteboard window with a narrow bar: one row more.
    {Cell {1, 4}, Cell {2, 4}, Cell {1, 3}, Cell {2, 3}, Cell {1, 2}, Cell {2, 2}, Cell {1, 1}, Cell {3, 4},
        Cell {4, 4}, Cell {3, 3}, Cell {4, 3}, Cell {3, 2}, Cell {4, 2}, Cell {3, 1}, kKeepsFrame},
}};

// Sizes and positions, small and standard.
struct Metrics {
    Size window;
    // Height added for the fourth row. It equals the step between rows, 71 small and 84 standard,
    // so a row can't be moved without adjusting it.
    double tallExtra;
    double button;
    // Left edges of the buttons, by column number less one. The wider gap after the second column
    // separates the file commands from the tools.
    std::array<double, 4> columns;
    // Bottom edges of the buttons, by row number less one. Since y runs up, row 1 is the lowest;
    // row 4 is used by the tall layout alone.
    std::array<double, 4> rows;
    // From the button's origin to the label's. It centres the 88 point label under the button: in
    // the standard size -24 + 44 = 20, half of the 40 point button. A change of button or label
    // width needs a new offset.
    Point labelOffset;
    Rect titleFile;
    double titleToolsX;
    // The titles' y in the tall layout, which is the normal y plus tallExtra: 228 + 71 = 299
    // small, 271 + 84 = 355 standard.
    double tallTitleY;
};
const Metrics kSmall {
    {423, 253}, 71, 32, {42, 137, 254, 349}, {39, 110, 181, 252}, {-28, -40}, {14, 228, 183, 25}, 226, 299};
const Metrics kStandard {
    {443, 303}, 84, 40, {42, 139, 264, 361}, {44, 128, 212, 296}, {-24, -41}, {18, 271, 185, 32}, 240, 355};
const Size kLabelSize {88, 38};

// The order must be that of Item, as it must in kCells, kLabelKeys and the constructor's kActions:
// one number picks a button's cell, picture, text and command. A new item needs an entry at the
// same position in each of them.
constexpr std::array<const char*, kItems> kPictureNames {"NewFile", "FileOpen", "Export", "Print", "Setting",
    "RecentFiles", "Save", "Camera", "Magnifier", "Shade", "Spotlight", "Keyboard", "Paste", "Capture", "Help"};
constexpr std::array<const char*, kItems> kLabelKeys {"STR_MENU_NEW", "STR_OPENDIALOG_TITLE", "STR_TOOLTIP_EXPORT",
    "STR_TOOLTIP_PRINT", "STR_TOOLTIP_SETTINGS", "STR_HOME_RECENT", "STR_TOOLTIP_SAVE", "STR_TOOLTIP_CAMERA",
    "STR_TOOLTIP_MAGNIFIER", "STR_TOOLTIP_SHADE", "STR_TOOLTIP_SPOTLIGHT", "STR_TOOLTIP_KEYBOARD",
    "STR_OBJECT_MENU_PASTE", "STR_TOOLTIP_CAPTURE", "STR_TOOLTIP_HELP"};
// The buttons with a picture of their own while disabled.
constexpr std::array<Item, 4> kDisableImageItems {ZAMToolBoxPanelController::kMagnifier,
    ZAMToolBoxPanelController::kCapture, ZAMToolBoxPanelController::kHelp, ZAMToolBoxPanelController::kPaste};
// Shown in the whiteboard modes only; the help button in modes 0 and 3 only.
constexpr std::array<Item, 6> kWhiteboardItems {ZAMToolBoxPanelController::kNewFile,
    ZAMToolBoxPanelController::kFileOpen, ZAMToolBoxPanelController::kRecentFiles, ZAMToolBoxPanelController::kSave,
    ZAMToolBoxPanelController::kPaste, ZAMToolBoxPanelController::kCapture};

bool isAnnotationOrMouse(std::int32_t mode)
{
    return mode == 0 || mode == 3;
}

// The enumerators serve as array positions, and the loops turn positions back into items, so they
// have to run from 0 without gaps.
std::size_t index(Item item)
{
    return static_cast<std::size_t>(item);
}

} // namespace

// --- ZAMToolBoxLabel ---------------------------------------------------------------------------------------

ZAMToolBoxLabel::ZAMToolBoxLabel() : platform::PenAwareNode(this), m_textColor(Color::labelColor())
{
    // Text starts at the top edge, next to the button above, so a translation that wraps grows
    // away from the button.
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setWordWrap(true);
    QFont small = font();
    small.setPointSizeF(10);
    setFont(small);
    // The initialiser fills in only the field; this call carries the colour into the palette that
    // the label is drawn with.
    setTextColor(m_textColor);
}

void ZAMToolBoxLabel::setTextColor(const Color& color)
{
    m_textColor = color;
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, color.toQColor());
    setPalette(colours);
}

// --- Life cycle --------------------------------------------------------------------------------------------

ZAMToolBoxPanelController::ZAMToolBoxPanelController(
    ZAMToolBarWindowController& toolBar, std::shared_ptr<ZAMToolBoxServices> toolBoxServices)
    : ZAMSubToolPanelController(toolBar, kStandard.window),
      m_toolBoxServices(toolBoxServices ? std::move(toolBoxServices) : std::make_shared<ZAMToolBoxServices>()),
      m_lifetime(std::make_shared<ZAMToolBoxPanelController*>(this))
{
    using Action = void (ZAMToolBoxPanelController::*)(ZAMActionSender*);
    static constexpr std::array<Action, kItems> kActions {&ZAMToolBoxPanelController::newFileButton,
        &ZAMToolBoxPanelController::fileOpenButton, &ZAMToolBoxPanelController::exportButton,
        &ZAMToolBoxPanelController::printButton, &ZAMToolBoxPanelController::settingsButton,
        &ZAMToolBoxPanelController::recentFilesButton, &ZAMToolBoxPanelController::saveButton,
        &ZAMToolBoxPanelController::cameraButton, &ZAMToolBoxPanelController::magnifierButton,
        &ZAMToolBoxPanelController::shadeButton, &ZAMToolBoxPanelController::spotlightButton,
        &ZAMToolBoxPanelController::screenKeyboardButton, &ZAMToolBoxPanelController::pasteButton,
        &ZAMToolBoxPanelController::captureButton, &ZAMToolBoxPanelController::helpButton};

    // The panel's layout: background, titles, then each button with its label.
    platform::PenAwareNode& content = contentView();
    m_backgroundView = std::make_unique<ZAMToolBoxBackgroundView>();
    m_backgroundView->setFrame(Rect(Point(), kStandard.window));
    // The callback holds the lifetime token weakly. The token goes with the controller, after
    // which lock() fails and the call does nothing; the buttons' actions and the notification
    // observers are guarded in the same way.
    m_backgroundView->setCloseMenus([lifetime = std::weak_ptr(m_lifetime)] {
        if (const auto self = lifetime.lock())
            (*self)->closeSubPanel();
    });
    content.addSubview(*m_backgroundView);
    m_titleFileText = std::make_unique<ZAMToolBoxLabel>();
    m_titleToolsText = std::make_unique<ZAMToolBoxLabel>();
    // The titles share the label class but not its look: the constructor's centred 10 point text
    // becomes bold 12 point, aligned left.
    for (ZAMToolBoxLabel* title : {m_titleFileText.get(), m_titleToolsText.get()}) {
        QFont bold = title->font();
        bold.setBold(true);
        bold.setPointSizeF(12);
        title->setFont(bold);
        title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        content.addSubview(*title);
    }
    for (std::size_t item = 0; item < kItems; ++item) {
        auto cell = std::make_unique<ZAMToolBarButtonCell>();
        cell->showsStateByChangingBackground = false;
        m_buttons[item] = std::make_unique<ZAMButton>(std::move(cell));
        // The method pointer is copied into the action, so kActions[item] ties the button to its
        // command for good; hiding or moving the button later does not change it.
        m_buttons[item]->setAction([lifetime = std::weak_ptr(m_lifetime), method = kActions[item]](ZAMButton& sender) {
            if (const auto self = lifetime.lock())
                ((*self)->*method)(&sender);
        });
        m_labels[item] = std::make_unique<ZAMToolBoxLabel>();
        content.addSubview(*m_buttons[item]);
        content.addSubview(*m_labels[item]);
    }
    // The cells the layouts leave alone start where the first layout would put them.
    for (std::size_t item = 0; item < kItems; ++item)
        m_buttons[item]->setFrame(Rect(kStandard.columns[3], kStandard.rows[0], kStandard.button, kStandard.button));

    auto& center = platform::NotificationCenter::defaultCenter();
    const auto observe = [&](const char* name, void (ZAMToolBoxPanelController::*handler)()) {
        // The tokens are kept because the destructor needs them to take the observers off again.
        m_observations.push_back(
            center.addObserver(name, [lifetime = std::weak_ptr(m_lifetime), handler](const platform::Notification&) {
                if (const auto self = lifetime.lock())
                    ((*self)->*handler)();
            }));
    };
    observe(ZAMCameraViewWillFullScreenNotification, &ZAMToolBoxPanelController::cameraWindowWillFullScreen);
    observe(ZAMCameraViewWillNormalWindowNotification, &ZAMToolBoxPanelController::cameraWindowWillNormal);

    windowDidLoad();
    // Comes after the loop above, since it writes into labels and titles that must already exist.
    localizeControls();
}

ZAMToolBoxPanelController::~ZAMToolBoxPanelController()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    // Observers go first, so that no camera notification reaches the panel while its views are
    // being taken down.
    for (const auto token : m_observations)
        center.removeObserver(token);
    // The controller owns these views, while the content view merely holds them as subviews. They
    // are detached here, before the members are destroyed.
    for (std::size_t item = 0; item < kItems; ++item) {
        m_labels[item]->removeFromSuperview();
        m_buttons[item]->removeFromSuperview();
    }
    m_titleToolsText->removeFromSuperview();
    m_titleFileText->removeFromSuperview();
    m_backgroundView->removeFromSuperview();
}

void ZAMToolBoxPanelController::close()
{
    // The menus hang beside the panel's buttons, so they go before the panel does. Commands that
    // call close() therefore need not close the menus themselves, and those that keep the panel
    // open call closeSubPanel() instead.
    closeSubPanel();
    ZAMSubToolPanelController::close();
}

void ZAMToolBoxPanelController::closeSubPanel()
{
    m_toolBoxServices->closeCaptureMenu();
    m_toolBoxServices->closeRecentFileMenu();
}

// --- Layout ------------------------------------------------------------------------------------------------

ZAMToolBoxPanelController::Layout ZAMToolBoxPanelController::layoutFor(std::int32_t mode, std::int32_t widthClass)
{
    // The width class counts in mode 2 alone. Mode 2 with class 1 gives the tall layout, mode 1
    // with class 1 the ordinary whiteboard layout, and mode 3 the first layout whatever the class.
    if (isAnnotationOrMouse(mode))
        return kAnnotationOrMouseLayout;
    return mode == 2 && widthClass != 0 ? kTallLayout : kWhiteboardLayout;
}

std::optional<Cell> ZAMToolBoxPanelController::cellOf(Layout layout, Item item)
{
    return kCells[static_cast<std::size_t>(layout)][index(item)];
}

const char* ZAMToolBoxPanelController::pictureName(Item item)
{
    return kPictureNames[index(item)];
}

// Lays the whole panel out again for the present mode and size. Buttons are placed before labels,
// because a label takes its position from a button's frame; visibility and pictures follow. It has
// to run again after a change of mode, size or width class.
void ZAMToolBoxPanelController::updatePanelSize(std::int32_t widthClass)
{
    const Metrics& metrics = isSmall() ? kSmall : kStandard;
    const std::int32_t mode = services().currentZAMMode();
    const Layout layout = layoutFor(mode, widthClass);
    const bool tall = layout == kTallLayout;

    Size size = metrics.window;
    // In the standard size the tall window is 303 + 84 = 387 points high, in the small one 253 +
    // 71 = 324.
    if (tall)
        size.height += metrics.tallExtra;
    setContentSize(size);
    m_backgroundView->setFrame(Rect(Point(), size));

    for (std::size_t item = 0; item < kItems; ++item) {
        // Cells count from 1, column first and rows from the bottom. The magnifier's cell {4, 3}
        // in the standard size gives columns[3] = 361 and rows[2] = 212, so a 40 point square at
        // (361, 212).
        ZAMButton& made = *m_buttons[item];
        if (const std::optional<Cell> cell = cellOf(layout, static_cast<Item>(item)))
            made.setFrame(Rect(metrics.columns[static_cast<std::size_t>(cell->column - 1)],
                metrics.rows[static_cast<std::size_t>(cell->row - 1)], metrics.button, metrics.button));
        else
            made.setFrame(Rect(made.frame().origin, Size(metrics.button, metrics.button)));
    }
    const auto labelFrame = [&](Item item, Item under) {
        // For a standard button at (42, 44) the label's origin is (42 - 24, 44 - 41) = (18, 3).
        // With a height of 38 it ends at y 41, 3 points below the button.
        const Rect button = m_buttons[index(under)]->frame();
        Rect frame(button.minX() + metrics.labelOffset.x, button.minY() + metrics.labelOffset.y, kLabelSize.width,
            kLabelSize.height);
        // This label gets 94 points instead of 88. Moving it 3 to the left while adding 6 to the
        // width keeps it centred under its button.
        if (item == kRecentFiles) {
            frame.origin.x -= 3;
            frame.size.width += 6;
        }
        return frame;
    };
    for (std::size_t item = 0; item < kItems; ++item) {
        const auto which = static_cast<Item>(item);
        // In the whiteboard modes help has no cell, so its button's frame says nothing about the
        // layout; its label, hidden then, is put under the paste button instead.
        const Item under = which == kHelp && !isAnnotationOrMouse(mode) ? kPaste : which;
        m_labels[item]->setFrame(labelFrame(which, under));
    }
    Rect fileTitle = metrics.titleFile;
    if (tall)
        fileTitle.origin.y = metrics.tallTitleY;
    m_titleFileText->setFrame(fileTitle);
    // The tools title differs from the file title in x alone, so it also moves up in the tall
    // layout.
    m_titleToolsText->setFrame(Rect(metrics.titleToolsX, fileTitle.minY(), fileTitle.width(), fileTitle.height()));

    // Status and background look up the mode themselves, but the width class is not stored here
    // and must be passed on, with the same value that chose the layout.
    updateButtonStatus(widthClass);
    updateButtonsImage();
    updateButtonsAlternateImage();
    updateButtonsDisableImage();
    updateBackgroundImage(widthClass);
    if (QWidget* content = windowObject().contentWidget())
        content->update();
}

void ZAMToolBoxPanelController::setItemHidden(Item item, bool hidden)
{
    // Button and label are hidden as a pair; otherwise the text of a hidden button would overlap
    // that of the button sharing its cell.
    m_buttons[index(item)]->setHidden(hidden);
    m_labels[index(item)]->setHidden(hidden);
}

void ZAMToolBoxPanelController::setItemEnabled(Item item, bool enabled)
{
    m_buttons[index(item)]->setEnabled(enabled);
    ZAMToolBoxLabel& text = *m_labels[index(item)];
    text.setEnabled(enabled);
    // The palette entry set by setTextColor does not follow the enabled state by itself, so the
    // colour is chosen here at each change.
    text.setTextColor(enabled ? Color::labelColor() : Color::disabledControlTextColor());
}

void ZAMToolBoxPanelController::updateButtonStatus(std::int32_t widthClass)
{
    // Has to agree with the layout in use: where two buttons share a cell, as new and export do in
    // the first layout, one of them must end up hidden.
    const std::int32_t mode = services().currentZAMMode();
    if (isAnnotationOrMouse(mode)) {
        for (const Item item : kWhiteboardItems)
            setItemHidden(item, true);
        setItemHidden(kHelp, false);
        // Help is visible in modes 0 and 3 but can be pressed in mode 3 alone; in mode 0 it
        // appears disabled.
        setItemEnabled(kHelp, mode == 3);
        return;
    }
    for (const Item item : kWhiteboardItems)
        setItemHidden(item, false);
    setItemHidden(kHelp, true);
    // Taken when the panel is updated. If something becomes available to paste later, the button
    // shows it after the next update.
    setItemEnabled(kPaste, m_toolBoxServices->canPaste());
    // The same test as the one for the tall layout in layoutFor. In the ordinary whiteboard layout
    // save shares cell {1, 1} with settings and capture shares {3, 1} with the keyboard, so both
    // are hidden; the tall layout gives them cells of their own. Change the two tests together.
    if (!(mode == 2 && widthClass != 0)) {
        setItemHidden(kSave, true);
        setItemHidden(kCapture, true);
        return;
    }
    // The save button's enabling is not this panel's.
    setItemEnabled(kCapture, services().whiteboardPageCount() < kMaxWhiteboardPages);
}

// --- Pictures and texts ------------------------------------------------------------------------------------

void ZAMToolBoxPanelController::updateButtonsImage()
{
    // Pictures are set for hidden buttons too, so a button that is shown later already has the
    // picture of the present size.
    for (std::size_t item = 0; item < kItems; ++item)
        m_buttons[item]->setImage(picture({"ToolBox", kPictureNames[item], "Normal", sizeLetter()}));
}

void ZAMToolBoxPanelController::updateButtonsAlternateImage()
{
    for (std::size_t item = 0; item < kItems; ++item)
        m_buttons[item]->setAlternateImage(picture({"ToolBox", kPictureNames[item], "Press", sizeLetter()}));
}

void ZAMToolBoxPanelController::updateButtonsDisableImage()
{
    // The remaining buttons get no disabled picture. An item that is to be disabled with a look of
    // its own has to be added to kDisableImageItems.
    for (const Item item : kDisableImageItems)
        m_buttons[index(item)]->setDisableImage(
            picture({"ToolBox", kPictureNames[index(item)], "Disable", sizeLetter()}));
}

void ZAMToolBoxPanelController::updateBackgroundImage(std::int32_t widthClass)
{
    // Repeats the tall layout's condition, as the picture must fit the window height. The "L" or
    // "S" chosen here stands for that height, while sizeLetter() tells the small panel from the
    // standard one.
    const bool tall = services().currentZAMMode() == 2 && widthClass != 0;
    m_backgroundView->setImage(picture({"ToolBox", "Background", tall ? "L" : "S", sizeLetter()}));
    m_backgroundView->update();
}

void ZAMToolBoxPanelController::localizeControls()
{
    // Replaces the texts without touching frames: label sizes are fixed, and longer texts wrap
    // within them.
    for (std::size_t item = 0; item < kItems; ++item)
        m_labels[item]->setStringValue(services().localizedString(kLabelKeys[item]));
    m_titleToolsText->setStringValue(services().localizedString("STR_MENU_TOOL"));
    m_titleFileText->setStringValue(services().localizedString("STR_MENU_FILE"));
}
