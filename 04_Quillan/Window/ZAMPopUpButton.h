#pragma once

// The pen-operable pop-up button: it draws its selected row's title with a pull-down arrow and opens
// a menu window of its own (ZAMPopUpMenuWindowController) with the selected row lying over the
// button. Every row is a ZAMPopUpMenuButton: rows are 25 points high, as wide as the widest title
// (at least the button), and a chosen row becomes the selected one and sends its sub-action with
// itself as sender, its acting pen set. The menu window stands one level above the button's
// window, as its child. Main thread only.

#include "04_Quillan/Window/ZAMButton.h"
#include "04_Quillan/Window/ZAMMenuWindow.h"

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ZAMPopUpButton;

// The cell of a pop-up button: its tool tip text.
class ZAMPopUpButtonCell : public ZAMButtonCell {
public:
    const std::optional<std::string>& tooltipString() const { return m_tooltipString; }
    void setTooltipString(std::optional<std::string> tooltip) { m_tooltipString = std::move(tooltip); }

private:
    std::optional<std::string> m_tooltipString;
};

// One row of a pop-up menu: its action goes to the menu, its sub-action to the row's owner.
class ZAMPopUpMenuButton : public ZAMMenuButton {
public:
    using SubAction = std::function<void(ZAMPopUpMenuButton& sender)>;
    using ZAMMenuButton::ZAMMenuButton;

    const std::string& title() const { return cell().title; }
    const SubAction& subAction() const { return m_subAction; }
    void setSubAction(SubAction action) { m_subAction = std::move(action); }
    const std::any& representedObject() const { return m_representedObject; }
    void setRepresentedObject(std::any object) { m_representedObject = std::move(object); }

private:
    SubAction m_subAction;
    std::any m_representedObject;
};

class ZAMPopUpMenuWindowController : public ZAMMenuWindowController {
public:
    static constexpr double kRowHeight = 25.0;
    // Empty points above the first row.
    static constexpr double kTopMargin = 4.0;
    static constexpr double kRowWidth = 500.0;

    explicit ZAMPopUpMenuWindowController(ZAMPopUpButton& button);
    ~ZAMPopUpMenuWindowController() override;

    ZAMPopUpMenuButton& addItemWithTitle(const std::string& title);
    void removeAllItems();
    int numberOfItems() const { return static_cast<int>(m_menuButtonArray.size()); }
    std::vector<ZAMPopUpMenuButton*> itemArray() const;
    ZAMPopUpMenuButton* lastItem() const;
    void selectItemAtIndex(int index);
    ZAMPopUpMenuButton* selectedItem() const { return m_selectedButton; }
    void setLevel(int level);

    // Sizes the window to the rows at its current origin.
    void updateMenuItems();
    // The window's origin for the button's bottom left corner p: the selected row over the button.
    void adjustLaunchPosition(platform::Point point) override;
    void showWindowWithPoint(ZAMVirtualHIDMouse* pen, platform::Point point);
    ZAMMenuButton* hittestMenuButton(platform::Point point) override;
    void penExitAll() override;
    void resetExecFlagAll();
    void menuButtonAction(ZAMPopUpMenuButton& row);

private:
    ZAMPopUpButton& m_parentButton;
    std::vector<std::unique_ptr<ZAMPopUpMenuButton>> m_menuButtonArray;
    ZAMPopUpMenuButton* m_selectedButton = nullptr;
};

class ZAMPopUpButton : public ZAMButton {
public:
    ZAMPopUpButton();
    ~ZAMPopUpButton() override;

    ZAMPopUpMenuWindowController& menuController() const { return *m_popUpMenuWindowController; }
    // Opens the menu for the acting pen (none: the system mouse).
    void showMenuWithVirtualHIDMouse(ZAMVirtualHIDMouse* pen);
    void closeMenu() { m_popUpMenuWindowController->close(); }

    int numberOfItems() const { return m_popUpMenuWindowController->numberOfItems(); }
    std::vector<ZAMPopUpMenuButton*> itemArray() const { return m_popUpMenuWindowController->itemArray(); }
    void selectItemAtIndex(int index) { m_popUpMenuWindowController->selectItemAtIndex(index); }
    ZAMPopUpMenuButton* selectedItem() const { return m_popUpMenuWindowController->selectedItem(); }
    ZAMPopUpMenuButton* lastItem() const { return m_popUpMenuWindowController->lastItem(); }
    ZAMPopUpMenuButton& addItemWithTitle(const std::string& title)
    {
        return m_popUpMenuWindowController->addItemWithTitle(title);
    }
    void removeAllItems() { m_popUpMenuWindowController->removeAllItems(); }

    // The button's look: white, the selected title, the arrow, the frame line.
    QImage popUpPicture() const;
    // The arrow's width for a button of the height.
    static double arrowWidth(double height) { return height < 40 ? 12.0 : 16.0; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawRect(QPainter& painter, const platform::Rect& rect) const;

    std::unique_ptr<ZAMPopUpMenuWindowController> m_popUpMenuWindowController;
};
