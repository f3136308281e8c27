// The mode, recent-files and save menus, the mode button cell, and the shared instances.

#include "04_Quillan/ToolBar/ZAMToolMenuWindowControllers.h"

#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/ToolBar/ZAMTextEditWindowController.h"
#include "04_Quillan/ToolBar/ZAMToolBarWindowController.h"
#include "04_Quillan/ToolBar/ZAMToolWindowPictures.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

using platform::Color;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// Builds the mode, recent-files and save menus and draws the mode button. Each menu class has one
// shared instance in a static slot of its own, made on first use, looked up without being made,
// and destroyed on release. Showing a menu first resets its items and, for the mode and
// recent-files menus, refreshes their contents and size, then leaves the placing to the base
// class. A chosen item runs a member function bound to it, which closes the menu or hands the work
// to the tool bar or the services. Widths follow the widest title, so titles must be set before
// the layout runs.
template <class Menu>
std::unique_ptr<Menu>& sharedSlot()
{
    static std::unique_ptr<Menu> shared;
    return shared;
}

// The shared menu, made on first use.
template <class Menu>
Menu& sharedMenu()
{
    auto& shared = sharedSlot<Menu>();
    // After a release the slot is empty and the next call makes a new menu. References handed out
    // before the release are then no longer valid.
    if (!shared)
        shared = std::make_unique<Menu>();
    return *shared;
}

// The item under a point in window coordinates, first of the list.
template <class Items>
ZAMMenuButton* itemAtPoint(const Items& items, Point point)
{
    // Each item's bounds are converted to window coordinates, so items nested in another view, as
    // in the mode menu, compare correctly with the point. Null entries stand for separators and
    // are skipped. Disabled items are found too.
    for (ZAMMenuButton* item : items)
        if (item && item->convertRectToBase(item->bounds()).containsPoint(point))
            return item;
    return nullptr;
}

// The window keeps its origin and takes the size; the background view follows.
void resizeMenu(ZAMMenuWindowController& menu, Size size)
{
    menu.window().setFrame(Rect(menu.window().frame().origin, size));
    menu.backgroundView().setFrame(Rect(Point(), size));
}

} // namespace

// Measures each title in its own cell's font and returns the largest width, rounded up; an empty
// list gives 0. With titles of 81.2 and 96.4 points the result is 97.
double widestMenuTitle(const std::vector<ZAMMenuButton*>& items)
{
    double widest = 0;
    for (const ZAMMenuButton* item : items) {
        const QFontMetricsF metrics(item->cell().attributesFont());
        const Rect bounds = item->bounds();
        // The rectangle is at least 1 by 1, so an item without a size can still be measured. No
        // word wrap is asked for, so a title wider than its item reports its full width.
        const QRectF measured =
            metrics.boundingRect(QRectF(0, 0, std::max(bounds.width(), 1.0), std::max(bounds.height(), 1.0)),
                Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(item->cell().title));
        widest = std::max(widest, measured.width());
    }
    // Whole points: the items are widgets of whole points.
    return std::ceil(widest);
}

// ==== Mode menu ======================================================================================

ZAMModeMenuWindowController& ZAMModeMenuWindowController::sharedController()
{
    return sharedMenu<ZAMModeMenuWindowController>();
}

// Null until sharedController has made the menu, which lets closeSharedToolMenus close without
// creating one.
ZAMModeMenuWindowController* ZAMModeMenuWindowController::existingSharedController()
{
    return sharedSlot<ZAMModeMenuWindowController>().get();
}

void ZAMModeMenuWindowController::releaseSharedController()
{
    sharedSlot<ZAMModeMenuWindowController>().reset();
}

// Without services a default set is made, which is how the shared instance gets its own. The 250
// by 144 size holds only until updatePanelSize runs at the first showing.
ZAMModeMenuWindowController::ZAMModeMenuWindowController(std::shared_ptr<ZAMToolWindowServices> services)
    : ZAMSubMenuWindowController(Rect(0, 0, 250, 144), kWindowLevel),
      m_services(services ? std::move(services) : std::make_shared<ZAMToolWindowServices>()),
      m_modeBackground(std::make_unique<ZAMModeBackgroundView>())
{
    // init: the menus' colours on a square background.
    backgroundView().color = Color::clearColor();
    m_modeBackground->color = Color::menuBackgroundColor();
    m_modeBackground->frameColor = Color::menuBackgroundFrameColor();
    m_modeBackground->radius = 0;
    m_modeBackground->setFrame(Rect(0, 0, 250, 144));
    backgroundView().addSubview(*m_modeBackground);
    using Action = void (ZAMModeMenuWindowController::*)(ZAMActionSender*);
    const std::pair<std::unique_ptr<ZAMSubPanelMenuButton>*, Action> made[] = {
        {&m_whiteboardButton, &ZAMModeMenuWindowController::whiteboard},
        {&m_annotationButton, &ZAMModeMenuWindowController::annotation},
        {&m_mouseButton, &ZAMModeMenuWindowController::mouse}};
    for (const auto& [item, action] : made) {
        *item = std::make_unique<ZAMSubPanelMenuButton>(std::make_unique<ZAMModeMenuButtonCell>());
        (*item)->setAction([this, method = action](ZAMMenuButton& sender) { (this->*method)(&sender); });
        m_modeBackground->addSubview(**item);
    }
    // Comes after the loop because it writes into the three buttons' cells.
    localizeControls();
    window().window().setJoinsAllSpaces(true);
    window().setIsNoCapture(true);
}

ZAMModeMenuWindowController::~ZAMModeMenuWindowController()
{
    // The items go before the view that holds them, and both go before the base class takes down
    // its own parts.
    m_whiteboardButton.reset();
    m_annotationButton.reset();
    m_mouseButton.reset();
    m_modeBackground.reset();
}

std::array<ZAMSubPanelMenuButton*, 3> ZAMModeMenuWindowController::items() const
{
    return {m_whiteboardButton.get(), m_annotationButton.get(), m_mouseButton.get()};
}

void ZAMModeMenuWindowController::localizeControls()
{
    // Only the titles change here. The width catches up at the next showing, when updatePanelSize
    // measures them again.
    m_whiteboardButton->cell().title = m_services->localizedString("STR_MODE_WHITEBOARD");
    m_annotationButton->cell().title = m_services->localizedString("STR_MODE_ANNOTATION");
    m_mouseButton->cell().title = m_services->localizedString("STR_TOOLTIP_MOUSE");
}

void ZAMModeMenuWindowController::showWindowWithRectPen(const Rect& control, ZAMVirtualHIDMouse* pen)
{
    // Clears what the last showing left on the items. Size, pictures and states follow, and the
    // window is shown last so that it is placed with its final size.
    for (ZAMSubPanelMenuButton* item : items()) {
        item->resetExecFlag();
        item->setEnabled(true);
    }
    penExitAll();
    updatePanelSize();
    updateButtonsImage();
    updateButtonsStatus();
    showWindowWithRect(control, pen);
}

void ZAMModeMenuWindowController::updatePanelSize()
{
    // Only panel size 0 is small; any other value gives the large layout, and updateButtonsImage
    // splits the sizes in the same way.
    const bool small = m_services->toolPanelSize() == 0;
    const auto all = items();
    const double titles = widestMenuTitle({all.begin(), all.end()});
    const double margin = 2 * m_whiteboardButton->cell().titleMargin() + 10;
    // The fixed part leaves room beside the title. With a title margin of 10 and a widest title of
    // 80, the large menu is 30 + 80 + 120 = 230 wide and the small one 205.
    const double width = margin + titles + (small ? 95 : 120);
    const double height = small ? 118 : 144;
    resizeMenu(*this, Size(width, height));
    m_modeBackground->setFrame(Rect(0, 0, width, height));
    m_modeBackground->setSmall(small);
    const double itemHeight = small ? 32 : 40;
    // Items are stacked downwards from the top with a gap of 1. Small: 118 - 10 = 108, so the
    // items start at y 76, 43 and 10, leaving 10 below. Large: 144 - 11 = 133, so they start at
    // 93, 52 and 11, leaving 11. A change to an item height or gap needs a matching change to the
    // total height.
    double top = height - (small ? 10 : 11);
    for (ZAMSubPanelMenuButton* item : all) {
        if (auto* cell = dynamic_cast<ZAMSubPanelMenuButtonCell*>(&item->cell()))
            cell->small = small;
        item->setFrame(Rect(1, top - itemHeight, width - 2, itemHeight));
        // Has to follow setFrame, so that pen tracking covers the item's new place.
        item->updateTrackingRectTag();
        top -= itemHeight + 1;
    }
}

void ZAMModeMenuWindowController::updateButtonsImage()
{
    const char* letter = m_services->toolPanelSize() != 0 ? "L" : "S";
    const std::pair<ZAMSubPanelMenuButton*, const char*> pictures[] = {{m_whiteboardButton.get(), "Whiteboard"},
        {m_annotationButton.get(), "Annotation"}, {m_mouseButton.get(), "Mouse"}};
    for (const auto& [item, name] : pictures) {
        // The name is put together from mode and size, for example "Mode_Mouse_S.png" for the
        // small mouse picture.
        item->cell().image = toolWindowPicture(*m_services, std::string("Mode_") + name + "_" + letter + ".png");
        item->update();
    }
}

void ZAMModeMenuWindowController::updateButtonsStatus()
{
    const std::int32_t mode = m_services->currentZAMMode();
    // Modes 1 and 2 both light the whiteboard item. A mode outside 0 to 3 leaves all three items
    // off.
    m_whiteboardButton->setState(mode == 1 || mode == 2 ? 1 : 0);
    m_annotationButton->setState(mode == 0 ? 1 : 0);
    m_mouseButton->setState(mode == 3 ? 1 : 0);
}

ZAMMenuButton* ZAMModeMenuWindowController::hittestMenuButton(Point point)
{
    return itemAtPoint(items(), point);
}

void ZAMModeMenuWindowController::penExitAll()
{
    // There is no event to pass, since no pen movement caused this; the call only takes back the
    // hover look.
    for (ZAMSubPanelMenuButton* item : items())
        item->penExited(nullptr);
}

void ZAMModeMenuWindowController::whiteboard(ZAMActionSender* sender)
{
    // In the whiteboard window (mode 2) the item still switches, to the full-screen whiteboard.
    ZAMToolBarWindowController* bar = m_services->toolBar();
    // Choosing the mode that is already active just closes the menu, and so does a missing tool
    // bar. On a real switch this method does not call close itself.
    if (m_services->currentZAMMode() == 1 || !bar)
        close();
    else
        bar->whiteboardModeButton(sender);
}

void ZAMModeMenuWindowController::annotation(ZAMActionSender* sender)
{
    ZAMToolBarWindowController* bar = m_services->toolBar();
    // Same rule as in whiteboard, with mode 0 as the active one.
    if (m_services->currentZAMMode() == 0 || !bar)
        close();
    else
        bar->annotationModeButton(sender);
}

void ZAMModeMenuWindowController::mouse(ZAMActionSender* sender)
{
    ZAMToolBarWindowController* bar = m_services->toolBar();
    // Mode 3 is the active mouse mode, in which the choice only closes the menu.
    if (m_services->currentZAMMode() == 3 || !bar)
        close();
    else
        bar->mouseModeButton(sender);
}

// ==== Recent-files menu ==============================================================================

ZAMRecentFileMenuWindowController& ZAMRecentFileMenuWindowController::sharedController()
{
    return sharedMenu<ZAMRecentFileMenuWindowController>();
}

ZAMRecentFileMenuWindowController* ZAMRecentFileMenuWindowController::existingSharedController()
{
    return sharedSlot<ZAMRecentFileMenuWindowController>().get();
}

void ZAMRecentFileMenuWindowController::releaseSharedController()
{
    sharedSlot<ZAMRecentFileMenuWindowController>().reset();
}

// The menu starts without rows; they are built at each showing. Until then the 200 by 83 size is a
// placeholder.
ZAMRecentFileMenuWindowController::ZAMRecentFileMenuWindowController(std::shared_ptr<ZAMToolWindowServices> services)
    : ZAMSubMenuWindowController(Rect(0, 0, 200, 83), kWindowLevel),
      m_services(services ? std::move(services) : std::make_shared<ZAMToolWindowServices>())
{
    backgroundView().color = Color::menuBackgroundColor();
    backgroundView().radius = 5;
    window().window().setJoinsAllSpaces(true);
}

ZAMRecentFileMenuWindowController::~ZAMRecentFileMenuWindowController()
{
    removeAllItems();
}

// Shortens a long file name to its first kTitleKeep characters and three dots. Only the title is
// cut; the full path travels in the row's tool tip.
std::string ZAMRecentFileMenuWindowController::titleForPath(const std::filesystem::path& path)
{
    const QString name = QString::fromStdString(path.filename().string());
    // Whole characters (grapheme clusters), never a piece of one.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, name);
    int count = 0;
    qsizetype keepEnd = 0;
    // Each step passes one grapheme cluster and -1 marks the end, so count is the number of
    // visible characters. An emoji stored as two UTF-16 units counts once.
    while (characters.toNextBoundary() != -1) {
        ++count;
        if (count == kTitleKeep)
            keepEnd = characters.position();
    }
    // A name of exactly kTitleLimit characters stays whole. Keep kTitleKeep no larger than
    // kTitleLimit, or keepEnd could still be 0 here and the title would be nothing but dots.
    if (count <= kTitleLimit)
        return name.toStdString();
    return (name.left(keepEnd) + QStringLiteral("...")).toStdString();
}

void ZAMRecentFileMenuWindowController::showWindowWithRectPen(const Rect& control, ZAMVirtualHIDMouse* pen)
{
    resetExecFlagAll();
    penExitAll();
    // The rows are rebuilt at each showing, so files opened since the last one appear.
    setupRecentFileMenuButtons();
    for (ZAMMenuButton* item : menuItems())
        if (item)
            item->setState(0);
    showWindowWithRect(control, pen);
}

void ZAMRecentFileMenuWindowController::adjustLaunchPositionWithRect(const Rect& control)
{
    // The base class places the window by its frame, so the size has to be final before it runs.
    updateMenuItems();
    ZAMSubMenuWindowController::adjustLaunchPositionWithRect(control);
}

// Adds one row at the bottom. The tool tip is more than a hint: recentFileMenuAction reads the
// path back from it, so a file row needs its full path there.
void ZAMRecentFileMenuWindowController::addMenuButtonWithTitle(const std::string& title, const std::string& toolTip,
    void (ZAMRecentFileMenuWindowController::*action)(ZAMActionSender*), bool enabled)
{
    auto item = std::make_unique<ZAMMenuButton>(std::make_unique<ZAMRecentFileMenuButtonCell>());
    item->setFrame(Rect(0, 0, 300, kRowHeight));
    item->cell().title = title;
    item->setEnabled(enabled);
    item->setToolTip(QString::fromStdString(toolTip));
    item->setAction([this, action](ZAMMenuButton& sender) { (this->*action)(&sender); });
    backgroundView().addSubview(*item);
    // A row holds either a button or a separator, with the other pointer null; updateMenuItems
    // relies on this. Moving the owner leaves the button itself in place, so the subview stays
    // valid.
    m_menuItems.push_back(Row {std::move(item), nullptr});
    updateMenuItems();
}

void ZAMRecentFileMenuWindowController::addSeparator()
{
    auto separator = std::make_unique<ZAMRoundedRectView>();
    separator->color = Color::menuSparatorColor();
    separator->setFrame(Rect(0, 0, 10, kRowHeight));
    backgroundView().addSubview(*separator);
    // No layout is run here. The separator gets its real frame when the next button is added or
    // the menu is placed.
    m_menuItems.push_back(Row {nullptr, std::move(separator)});
}

void ZAMRecentFileMenuWindowController::removeAllItems()
{
    // The views are detached from the background before clear() destroys them.
    for (Row& row : m_menuItems) {
        if (row.item)
            row.item->removeFromSuperview();
        if (row.separator)
            row.separator->removeFromSuperview();
    }
    m_menuItems.clear();
}

void ZAMRecentFileMenuWindowController::setupRecentFileMenuButtons()
{
    // Starts from nothing, as rows are only ever appended. Two recent files give four rows: two
    // files, a separator and the delete row. No recent files give three: the disabled "none" row,
    // the separator and a disabled delete row.
    removeAllItems();
    const std::vector<std::filesystem::path> recents = m_services->recentDocumentURLs();
    for (const std::filesystem::path& path : recents)
        addMenuButtonWithTitle(
            titleForPath(path), path.string(), &ZAMRecentFileMenuWindowController::recentFileMenuAction, true);
    if (recents.empty())
        addMenuButtonWithTitle(m_services->localizedString("STR_HOME_RECENT_NONE"), "",
            &ZAMRecentFileMenuWindowController::closeRecentFileMenu, false);
    addSeparator();
    addMenuButtonWithTitle(m_services->localizedString("STR_HOME_RECENT_DELETE"), "",
        &ZAMRecentFileMenuWindowController::clearRecentDocuments, !recents.empty());
}

void ZAMRecentFileMenuWindowController::updateMenuItems()
{
    std::vector<ZAMMenuButton*> items;
    for (ZAMMenuButton* item : menuItems())
        if (item)
            items.push_back(item);
    // With no button there is no title to measure and no cell to ask for its margin, so the size
    // stays as it is.
    if (items.empty())
        return;
    // The first button's margin serves for all rows, since they are made with the same cell class.
    const double margin = 2 * items.front()->cell().titleMargin() + 12;
    const double width = margin + widestMenuTitle(items);
    const double height = kRowHeight * static_cast<double>(m_menuItems.size()) + 8;
    resizeMenu(*this, Size(width, height));
    for (std::size_t index = 0; index < m_menuItems.size(); ++index) {
        // Rows run from the top down with 4 points spare at each end. For four rows the height is
        // 4 * kRowHeight + 8, the first row starts at 3 * kRowHeight + 4 and the last at 4.
        const double offset = kRowHeight * static_cast<double>(index + 1) + 4;
        if (const Row& row = m_menuItems[index]; row.item)
            row.item->setFrame(Rect(1, height - offset, width - 2, kRowHeight));
        else
            row.separator->setFrame(Rect(1, height - offset + 10, width - 2, 5));
    }
}

// Separators appear as null, so the indexes match the rows; callers must check each entry.
std::vector<ZAMMenuButton*> ZAMRecentFileMenuWindowController::menuItems() const
{
    std::vector<ZAMMenuButton*> items;
    for (const Row& row : m_menuItems)
        items.push_back(row.item.get());
    return items;
}

ZAMMenuButton* ZAMRecentFileMenuWindowController::hittestMenuButton(Point point)
{
    return itemAtPoint(menuItems(), point);
}

void ZAMRecentFileMenuWindowController::penExitAll()
{
    for (ZAMMenuButton* item : menuItems())
        if (item)
            item->penExited(nullptr);
}

void ZAMRecentFileMenuWindowController::resetExecFlagAll()
{
    for (ZAMMenuButton* item : menuItems())
        if (item)
            item->resetExecFlag();
}

void ZAMRecentFileMenuWindowController::recentFileMenuAction(ZAMActionSender* sender)
{
    // The menu and then the panel close first, whatever the row holds, so they are gone before a
    // document opens.
    close();
    m_services->closeZAMSubPanel();
    const auto* item = dynamic_cast<ZAMMenuButton*>(sender);
    // An empty tool tip means that the row has no file behind it.
    if (!item || item->toolTip().isEmpty())
        return;
    // The second argument is true only in mode 0.
    m_services->openRecentDocument(
        std::filesystem::path(item->toolTip().toStdString()), m_services->currentZAMMode() == 0);
}

void ZAMRecentFileMenuWindowController::closeRecentFileMenu(ZAMActionSender*)
{
    close();
}

void ZAMRecentFileMenuWindowController::clearRecentDocuments(ZAMActionSender*)
{
    close();
    // The list is asked for again, because it may have changed since the menu was built.
    if (!m_services->recentDocumentURLs().empty())
        m_services->clearRecentDocuments();
}

// ==== Save menu ======================================================================================

ZAMSaveMenuWindowController& ZAMSaveMenuWindowController::sharedController()
{
    return sharedMenu<ZAMSaveMenuWindowController>();
}

ZAMSaveMenuWindowController* ZAMSaveMenuWindowController::existingSharedController()
{
    return sharedSlot<ZAMSaveMenuWindowController>().get();
}

void ZAMSaveMenuWindowController::releaseSharedController()
{
    sharedSlot<ZAMSaveMenuWindowController>().reset();
}

// The two rows of 25 fill the height of 58 with 4 points spare at each end: Save As from 4 to 29,
// Save from 29 to 54. The frames are set before localizeControls, which keeps their origins and
// heights and changes only the widths.
ZAMSaveMenuWindowController::ZAMSaveMenuWindowController(std::shared_ptr<ZAMToolWindowServices> services)
    : ZAMMenuWindowController(Rect(0, 0, 200, 58), kWindowLevel),
      m_services(services ? std::move(services) : std::make_shared<ZAMToolWindowServices>()),
      m_saveDocumentButton(std::make_unique<ZAMMenuButton>()),
      m_saveDocumentAsButton(std::make_unique<ZAMMenuButton>())
{
    backgroundView().color = Color::whiteColor();
    backgroundView().radius = 5;
    m_saveDocumentButton->setFrame(Rect(0, 29, 200, 25));
    m_saveDocumentAsButton->setFrame(Rect(0, 4, 200, 25));
    m_saveDocumentButton->setAction([this](ZAMMenuButton& sender) { saveDocument(&sender); });
    m_saveDocumentAsButton->setAction([this](ZAMMenuButton& sender) { saveDocumentAs(&sender); });
    backgroundView().addSubview(*m_saveDocumentButton);
    backgroundView().addSubview(*m_saveDocumentAsButton);
    localizeControls();
    window().window().setJoinsAllSpaces(true);
}

ZAMSaveMenuWindowController::~ZAMSaveMenuWindowController()
{
    m_saveDocumentButton.reset();
    m_saveDocumentAsButton.reset();
}

void ZAMSaveMenuWindowController::localizeControls()
{
    m_saveDocumentButton->cell().title = m_services->localizedString("STR_MENU_SAVE");
    m_saveDocumentAsButton->cell().title = m_services->localizedString("STR_MENU_SAVE_AS_3");
    // This menu gets its width here and not when it is shown, so a change of language has to come
    // through this method. With a title margin of 10 and a widest title of 120 the width is 20 +
    // 10 + 120 = 150.
    const double width = 2 * m_saveDocumentButton->cell().titleMargin() + 10 +
        widestMenuTitle({m_saveDocumentButton.get(), m_saveDocumentAsButton.get()});
    resizeMenu(*this, Size(width, window().frame().height()));
    for (ZAMMenuButton* item : {m_saveDocumentButton.get(), m_saveDocumentAsButton.get()}) {
        const Rect frame = item->frame();
        item->setFrame(Rect(frame.origin, Size(width, frame.height())));
    }
}

void ZAMSaveMenuWindowController::showWindowWithPointPen(Point point, ZAMVirtualHIDMouse* pen)
{
    // Clears what the last showing left behind. The items and their titles are fixed, so nothing
    // is rebuilt or measured.
    for (ZAMMenuButton* item : {m_saveDocumentButton.get(), m_saveDocumentAsButton.get()}) {
        item->resetExecFlag();
        item->setEnabled(true);
        item->setState(0);
    }
    penExitAll();
    showWindowWithPoint(point, pen);
}

ZAMMenuButton* ZAMSaveMenuWindowController::hittestMenuButton(Point point)
{
    return itemAtPoint(std::array<ZAMMenuButton*, 2> {m_saveDocumentButton.get(), m_saveDocumentAsButton.get()}, point);
}

void ZAMSaveMenuWindowController::penExitAll()
{
    m_saveDocumentButton->penExited(nullptr);
    m_saveDocumentAsButton->penExited(nullptr);
}

void ZAMSaveMenuWindowController::saveDocument(ZAMActionSender*)
{
    // The save is posted and not run inside the button's action. The task holds its own share of
    // the services and not the menu, so it still works if the menu is released first. False saves
    // to the document's own file.
    m_services->postToMainThread([services = m_services] { services->saveCurrentDocument(false); });
}

void ZAMSaveMenuWindowController::saveDocumentAs(ZAMActionSender*)
{
    // Posted in the same way as saveDocument; true asks for Save As.
    m_services->postToMainThread([services = m_services] { services->saveCurrentDocument(true); });
}

// ==== Mode button cell ===============================================================================

void ZAMModeButtonCell::drawBezelWithFrame(QImage& canvas, const Rect& frame) const
{
    // A button that is on looks the same as one being pressed.
    const bool pressed = highlighted || isOn();
    QPainter painter(&canvas);
    painter.save();
    const platform::Gradient gradient =
        pressed ? platform::Gradient::highlightButtonGradient() : platform::Gradient::buttonGradient();
    // Image coordinates grow downwards, so the gradient starts at the bottom edge, maxY, and ends
    // at the top.
    painter.fillRect(frame.toQRectF(),
        gradient.toQLinearGradient(QPointF(frame.minX(), frame.maxY()), QPointF(frame.minX(), frame.minY())));
    // Without antialiasing the one-point lines stay sharp.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    const double x = frame.minX();
    const double y = frame.minY();
    const double w = frame.width();
    const double h = frame.height();
    painter.setPen(QPen(
        pressed ? Color::colorWithDeviceRed(0.94, 0.94, 0.94, 1).toQColor() : Color::zamButtonFrameColor().toQColor(),
        1));
    // A one-point outline covers one point more than the rectangle's size, hence the - 1: for a
    // frame 40 wide the rectangle is 39 wide and the line covers 40.
    painter.drawRect(QRectF(x, y + 1, w - 1, h - 1));
    if (pressed) {
        const QRectF r(x + 1, y + 2, w - 3, h - 3);
        painter.setPen(QPen(Color::colorWithDeviceRed(0.34, 0.61, 0.87, 1).toQColor(), 1));
        // The darker blue line runs up the left side, across the top and down the right side, one
        // point inside the outline; the bottom stays open.
        const QPointF edges[] = {r.bottomLeft(), r.topLeft(), r.topRight(), r.bottomRight()};
        painter.drawPolyline(edges, 4);
        painter.setPen(QPen(Color::colorWithDeviceRed(0.41, 0.69, 0.94, 1).toQColor(), 1));
        // The lighter line lies directly under the top of the blue one and ends short of its
        // sides.
        painter.drawLine(QPointF(x + 2, y + 3), QPointF(x + w - 3, y + 3));
    }
    painter.restore();
}

// ==== Shared instances ===============================================================================

void closeSharedToolMenus()
{
    // Uses the lookups that make nothing, so closing does not create a menu that was not there.
    if (ZAMModeMenuWindowController* mode = ZAMModeMenuWindowController::existingSharedController())
        mode->close();
    if (ZAMSaveMenuWindowController* save = ZAMSaveMenuWindowController::existingSharedController())
        save->close();
    if (ZAMRecentFileMenuWindowController* recent = ZAMRecentFileMenuWindowController::existingSharedController())
        recent->close();
}

void releaseSharedToolWindows()
{
    // Destroys the shared instances, so no reference to them may be in use. Without this call the
    // menus would live in their static slots until after main returns, when a QApplication local
    // to main is already gone and widgets can no longer be destroyed properly.
    ZAMModeMenuWindowController::releaseSharedController();
    ZAMSaveMenuWindowController::releaseSharedController();
    ZAMRecentFileMenuWindowController::releaseSharedController();
    ZAMTextEditWindowController::releaseSharedWindowController();
}
