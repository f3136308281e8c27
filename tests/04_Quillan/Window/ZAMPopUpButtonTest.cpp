// Pop-up buttons and their menus: width and height from the rows, the selected row over the button
// (right to left too), the child window above the button's, a pen's choice reaching the row's
// sub-action, and the button's drawing.

#include "WindowKitTestSupport.h"

#include "04_Quillan/Window/ZAMPopUpButton.h"

#include "platform/graphics/Color.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

using namespace windowkit_test;
using ::testing::ElementsAre;

namespace {

// Sets the application's layout direction for one scope.
class LayoutDirection {
public:
    // The member initializer reads the old direction before the body sets the new one, so the
    // destructor has the right value to put back.
    explicit LayoutDirection(Qt::LayoutDirection direction) : m_former(QGuiApplication::layoutDirection())
    {
        QGuiApplication::setLayoutDirection(direction);
    }
    // Runs on each way out of the scope, a failed ASSERT's return included, so a later test does
    // not start in the wrong direction.
    ~LayoutDirection() { QGuiApplication::setLayoutDirection(m_former); }
    // A copy would put the former direction back a second time, at the end of its own scope.
    LayoutDirection(const LayoutDirection&) = delete;
    LayoutDirection& operator=(const LayoutDirection&) = delete;

private:
    Qt::LayoutDirection m_former;
};

// Fixture with one shown window and one pop-up button in it. The fixture owns both, and the tests
// compare the menu's place on the screen with the button's.
class ZAMPopUpButtonTest : public WindowKitTest {
protected:
    void SetUp() override
    {
        WindowKitTest::SetUp();
        window = shown(Rect(100, 600, 400, 300));
        button = std::make_unique<ZAMPopUpButton>();
        // On the screen: (150, 650) to (270, 680).
        button->setFrame(Rect(50, 50, 120, 30));
        // The view is handed over by reference while the fixture's unique_ptr keeps owning it,
        // which is why TearDown has to mind the order.
        window->contentView().addSubview(*button);
    }
    void TearDown() override
    {
        // The button goes before the window whose content view holds it, and both go before the
        // base fixture takes down what they were built on.
        button.reset();
        window.reset();
        WindowKitTest::TearDown();
    }
    ZAMPopUpMenuWindowController& menu() const { return button->menuController(); }
    // The button as the user sees it: its widget painted into a picture.
    QImage painted() const { return button->grab().toImage(); }
    // Pixels darker than mid grey (title text, arrow) inside the rectangle (top-left coordinates).
    static int darkPixels(const QImage& picture, QRect area)
    {
        int count = 0;
        // QRect's bottom() and right() are the last row and column inside the rectangle, hence <=.
        // QRect(104, 12, 10, 5) reads x 104 to 113 and y 12 to 16, 50 pixels.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += qGray(picture.pixel(x, y)) < 128 ? 1 : 0;
        return count;
    }
    // Screen coordinates grow upwards, so minY() of the result is the row's lower edge.
    Rect screenFrame(const ZAMPopUpMenuButton& row) const { return row.convertRectToScreen(row.bounds()); }

    std::unique_ptr<ZAMWindow> window;
    std::unique_ptr<ZAMPopUpButton> button;
};

TEST_F(ZAMPopUpButtonTest, OneShortRowIsAsWideAsTheButtonAndTwentyNineHigh)
{
    button->addItemWithTitle("A");
    // The title is narrower than the button, so the button's 120 points are the least width. The
    // height is one row of 25 plus the 4 empty points at the top.
    EXPECT_EQ(menu().window().frame().size, platform::Size(120, 29));
    EXPECT_EQ(button->selectedItem(), button->lastItem()) << "the first row is selected";

    button->addItemWithTitle(std::string(60, 'W'));
    // Only a lower bound, since the exact width of the title depends on the font.
    EXPECT_GT(menu().window().frame().width(), 300.0) << "the widest title sets the width";
    // Two rows: 2 * 25 + 4 = 54. The second row takes the lowest 25 points, so the first starts 25
    // above the window's bottom.
    EXPECT_EQ(menu().window().frame().height(), 54.0);
    EXPECT_EQ(screenFrame(*button->itemArray()[0]).minY() - menu().window().frame().minY(), 25.0)
        << "the top 4 points stay empty";

    // There are two rows here, so the valid indexes are 0 and 1.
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
    // The window's left edge: 11 points left of the button's, or right to left 11 points right of it.
    for (const auto& [layout, left] : {std::pair {Qt::LeftToRight, 139.0}, std::pair {Qt::RightToLeft, 161.0}}) {
        // Lives for one round of the outer loop, so the checks after the loop run in the former
        // direction again.
        const LayoutDirection direction(layout);
        for (int selected = 0; selected < 3; ++selected) {
            button->selectItemAtIndex(selected);
            button->showMenuWithVirtualHIDMouse(nullptr);
            const ZAMPopUpMenuButton& row = *button->itemArray()[static_cast<std::size_t>(selected)];
            // The row stays put and the window moves instead. With three rows of 25, row 0 lies 50
            // above the window's bottom, so the window opens at y 601; for row 2 it opens at 651.
            EXPECT_EQ(screenFrame(row).minY(), 651.0)
                << "row " << selected << ": its bottom 1 point above the button's";
            EXPECT_EQ(menu().window().frame().minX(), left)
                << "row " << selected << ", layout " << static_cast<int>(layout);
            EXPECT_EQ(row.cell().state, 1);
            // The modulo wraps round: with row 2 selected it looks at row 0, which was on two
            // rounds earlier and must have been turned off since.
            EXPECT_EQ(button->itemArray()[static_cast<std::size_t>((selected + 1) % 3)]->cell().state, 0);
            // Each round has to open the menu anew, because the window's place depends on the row
            // selected at that time.
            button->closeMenu();
        }
    }
    // The loop left the menu closed, so it is opened once more for the window checks. It stays
    // open, and TearDown destroys the button in that state.
    button->showMenuWithVirtualHIDMouse(nullptr);
    EXPECT_EQ(menu().window().window().level(), window->window().level() + 1);
    EXPECT_EQ(menu().window().window().parentWindow(), &window->window());
    EXPECT_TRUE(menu().window().window().isVisible());
}

TEST_F(ZAMPopUpButtonTest, PenChoiceMakesTheRowSelectedAndSendsItsSubActionAsThePen)
{
    // Every row gets the same action, which notes its own title and the acting pen, so a wrong row
    // or a lost pen shows in the journal text.
    for (const char* title : {"One", "Two", "Three"})
        button->addItemWithTitle(title).setSubAction([this](ZAMPopUpMenuButton& sender) {
            const ZAMVirtualHIDMouseInterface* acting = sender.actionVM();
            journal.note("sub " + sender.title() + " by " +
                (acting ? std::to_string(acting->identifierValue()) : std::string("none")));
        });
    ZAMVirtualHIDMouse& mouse = pen(0x1000);
    button->showMenuWithVirtualHIDMouse(&mouse);
    advance(600ms);
    // Read only after the menu has opened, since opening is what places the rows on the screen.
    const Rect three = screenFrame(*button->itemArray()[2]);
    const Point onThree(three.midX(), three.midY());
    click(mouse, onThree);
    advance(140ms);
    // ElementsAre wants exactly this one entry, so an action sent twice or from another row fails
    // too. 4096 is the pen's 0x1000 in decimal.
    EXPECT_THAT(entriesStartingWith("sub"), ElementsAre("sub Three by 4096"));
    EXPECT_EQ(button->selectedItem(), button->itemArray()[2]);
    // The choice itself closes the menu; nothing here calls closeMenu().
    EXPECT_FALSE(menu().window().window().isVisible());
}

TEST_F(ZAMPopUpButtonTest, TheButtonShowsItsSelectedTitleTheArrowOnItsSideAndTheFrameLine)
{
    // A 120 x 30 button: the arrow is 12 wide and 5 in from its side, pointing down from y 12; the title
    // lies between x 5 and 103, at the start of that span or, right to left, at its end.
    const QRect rightArrow(104, 12, 10, 5);
    // The right arrow spans x 103 to 115 (120 - 5 - 12 = 103) and the left one 5 to 17. Both
    // rectangles start one pixel further in and end one pixel earlier.
    const QRect leftArrow(6, 12, 10, 5);
    const QRect start(5, 5, 45, 20);
    const QRect end(60, 5, 43, 20);
    const QString frameColor = platform::Color::zamPopupButtonFrameColor().toQColor().name();
    struct Case {
        const char* name;
        Qt::LayoutDirection direction;
        bool rows;
        QRect arrow;
        QRect title;
        // Areas left white.
        std::vector<QRect> empty;
    };
    for (const Case& c : {Case {"left to right", Qt::LeftToRight, true, rightArrow, start, {end}},
             Case {
                 "right to left", Qt::RightToLeft, true, leftArrow, end, {QRect(20, 5, 30, 20), QRect(105, 5, 10, 20)}},
             Case {"no row", Qt::LeftToRight, false, rightArrow, QRect(), {QRect(5, 5, 95, 20)}}}) {
        const LayoutDirection direction(c.direction);
        // One button serves all cases, so the rows of the case before must go, or the case without
        // rows would still show a title.
        button->removeAllItems();
        if (c.rows) {
            button->addItemWithTitle("Wide title");
            button->addItemWithTitle("One");
            // The short second title is selected, so the rest of the title's span stays white; a
            // title as long as the first could reach into it.
            button->selectItemAtIndex(1);
        }
        const QImage picture = painted();
        // The pixel positions below hold only when one point is one pixel. On a screen of scale 2
        // the picture would be 240 x 60, so the case stops here.
        ASSERT_EQ(picture.size(), QSize(120, 30)) << c.name;
        EXPECT_GT(darkPixels(picture, c.arrow), 10) << c.name << ": the arrow";
        // A null rectangle marks the case without rows, where there is no title to look for.
        if (!c.title.isNull()) {
            EXPECT_GT(darkPixels(picture, c.title), 10) << c.name << ": the selected title";
        }
        for (const QRect& area : c.empty)
            EXPECT_EQ(darkPixels(picture, area), 0) << c.name << ": " << area.x() << "," << area.y();
        // The line's top edge runs at y 1, with row 0 left white above it, while its sides lie on
        // the outermost columns 0 and 119.
        EXPECT_EQ(QColor(picture.pixel(60, 0)).name(), QColor(Qt::white).name())
            << c.name << ": white above the frame line";
        for (const QPoint at : {QPoint(0, 15), QPoint(119, 15), QPoint(60, 1)})
            EXPECT_EQ(QColor(picture.pixel(at)).name(), frameColor)
                << c.name << ": the frame line at " << at.x() << "," << at.y();
    }
}

} // namespace
