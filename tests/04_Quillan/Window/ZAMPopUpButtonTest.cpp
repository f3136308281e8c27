// Pop-up buttons and their menus: width and height from the rows, the selected row over the button,
// the child window above the button's, and a pen's choice reaching the row's sub-action.

#include "WindowKitTestSupport.h"

#include "04_Quillan/Window/ZAMPopUpButton.h"

using namespace windowkit_test;
using ::testing::ElementsAre;

namespace {

class ZAMPopUpButtonTest : public WindowKitTest {
protected:
    void SetUp() override
    {
        WindowKitTest::SetUp();
        window = shown(Rect(100, 600, 400, 300));
        button = std::make_unique<ZAMPopUpButton>();
        // On the screen: (150, 650) to (270, 680).
        button->setFrame(Rect(50, 50, 120, 30));
        window->contentView().addSubview(*button);
    }
    void TearDown() override
    {
        button.reset();
        window.reset();
        WindowKitTest::TearDown();
    }
    ZAMPopUpMenuWindowController& menu() const { return button->menuController(); }
    Rect screenFrame(const ZAMPopUpMenuButton& row) const { return row.convertRectToScreen(row.bounds()); }

    std::unique_ptr<ZAMWindow> window;
    std::unique_ptr<ZAMPopUpButton> button;
};

TEST_F(ZAMPopUpButtonTest, OneShortRowIsAsWideAsTheButtonAndTwentyNineHigh)
{
    button->addItemWithTitle("A");
    EXPECT_EQ(menu().window().frame().size, platform::Size(120, 29));
    EXPECT_EQ(button->selectedItem(), button->lastItem()) << "the first row is selected";

    button->addItemWithTitle(std::string(60, 'W'));
    EXPECT_GT(menu().window().frame().width(), 300.0) << "the widest title sets the width";
    EXPECT_EQ(menu().window().frame().height(), 54.0);
    EXPECT_EQ(screenFrame(*button->itemArray()[0]).minY() - menu().window().frame().minY(), 25.0)
        << "the top 4 points stay empty";

    button->selectItemAtIndex(5);
    EXPECT_EQ(button->selectedItem(), button->itemArray()[0]) << "an index out of range changes nothing";
    button->removeAllItems();
    EXPECT_EQ(button->selectedItem(), nullptr);
    EXPECT_EQ(button->numberOfItems(), 0);
}

TEST_F(ZAMPopUpButtonTest, SelectedRowOpensOverTheButtonInAChildWindowOneLevelUp)
{
    for (const char* title : {"One", "Two", "Three"})
        button->addItemWithTitle(title);
    for (int selected = 0; selected < 3; ++selected) {
        button->selectItemAtIndex(selected);
        button->showMenuWithVirtualHIDMouse(nullptr);
        const ZAMPopUpMenuButton& row = *button->itemArray()[static_cast<std::size_t>(selected)];
        EXPECT_EQ(screenFrame(row).minY(), 651.0) << "row " << selected << ": its bottom 1 point above the button's";
        EXPECT_EQ(menu().window().frame().minX(), 139.0) << "11 points left of the button";
        EXPECT_EQ(row.cell().state, 1);
        EXPECT_EQ(button->itemArray()[static_cast<std::size_t>((selected + 1) % 3)]->cell().state, 0);
        button->closeMenu();
    }
    button->showMenuWithVirtualHIDMouse(nullptr);
    EXPECT_EQ(menu().window().window().level(), window->window().level() + 1);
    EXPECT_EQ(menu().window().window().parentWindow(), &window->window());
    EXPECT_TRUE(menu().window().window().isVisible());
}

TEST_F(ZAMPopUpButtonTest, PenChoiceMakesTheRowSelectedAndSendsItsSubActionAsThePen)
{
    for (const char* title : {"One", "Two", "Three"})
        button->addItemWithTitle(title).setSubAction([this](ZAMPopUpMenuButton& sender) {
            const ZAMVirtualHIDMouseInterface* acting = sender.actionVM();
            journal.note("sub " + sender.title() + " by " +
                (acting ? std::to_string(acting->identifierValue()) : std::string("none")));
        });
    ZAMVirtualHIDMouse& mouse = pen(0x1000);
    button->showMenuWithVirtualHIDMouse(&mouse);
    advance(600ms);
    const Rect three = screenFrame(*button->itemArray()[2]);
    const Point onThree(three.midX(), three.midY());
    click(mouse, onThree);
    advance(140ms);
    EXPECT_THAT(entriesStartingWith("sub"), ElementsAre("sub Three by 4096"));
    EXPECT_EQ(button->selectedItem(), button->itemArray()[2]);
    EXPECT_FALSE(menu().window().window().isVisible());
}

} // namespace
