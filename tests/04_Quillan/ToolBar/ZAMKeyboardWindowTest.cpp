// The on-screen keyboard's panel and controller on the shell under test: key buttons, latching
// modifiers and the keys posted through the shell's poster, caps, placement and the show lock.

#include "04_Quillan/Window/WindowKitTestSupport.h"

#include "04_Quillan/ToolBar/ZAMKeyboardButtonCell.h"
#include "04_Quillan/ToolBar/ZAMKeyboardWindow.h"
#include "04_Quillan/ToolBar/ZAMKeyboardWindowController.h"

#include "platform/input/InputInjector.h"

#include <QLineEdit>

using namespace windowkit_test;
using platform::Size;
using KeyEvent = platform::RecordingInputInjector::KeyEvent;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// Fields of a layout, little-endian.
std::vector<std::uint8_t> layoutBytes(std::initializer_list<int> fields)
{
    std::vector<std::uint8_t> bytes;
    for (int value : fields) {
        // The cast keeps the low 16 bits and the two pushes write the low byte first, so 300
        // (0x012C) goes in as 2C 01 and a negative value as its two's complement.
        const auto bits = static_cast<std::uint16_t>(value);
        bytes.push_back(bits & 0xFF);
        bytes.push_back(bits >> 8);
    }
    return bytes;
}

// Keys of 24 x 20 (the point v 10, h 12), 24 apart in one row, in the order given.
std::vector<std::uint8_t> rowOfKeys(std::initializer_list<int> codes)
{
    // The list needs at least one code, because the last header field holds the number of keys
    // less one: three codes give a right bound of 36 and a last field of 2. The field pair 10, 12
    // before it is the one outline point, v first, which the keys share.
    std::vector<std::uint8_t> bytes = layoutBytes(
        {0, 0, 10, 12 * static_cast<int>(codes.size()), 0, 0, 0, 0, 1, 0, 10, 12, static_cast<int>(codes.size()) - 1});
    bool first = true;
    for (int code : codes) {
        // The third field is the step in h from the key before, not a position. It is 0 for the
        // first key and 12 for the others, so three keys lie at h 0, 12 and 24, which the panel
        // doubles to 0, 24 and 48 points.
        const std::vector<std::uint8_t> key = layoutBytes({code, 0, first ? 0 : 12});
        bytes.insert(bytes.end(), key.begin(), key.end());
        first = false;
    }
    return bytes;
}

// Caps of a US layout: letters, upper case with Shift or Caps Lock; "1" and "!"; nothing else.
class FakeTranslator : public platform::KeyCapTranslator {
public:
    std::optional<std::string> textForKeyCode(std::uint16_t keyCode, std::uint32_t state) const override
    {
        // The device bits tell Shift (0x2) and Caps Lock (0x4) apart.
        const bool shift = state & 0x2, upper = state & 0x6;
        // Caps Lock alone (0x4) gives "A" here but leaves key 18 at "1", since that key looks at
        // the Shift bit only. The caps test relies on this difference.
        if (keyCode == 0)
            return std::string(upper ? "A" : "a");
        if (keyCode == 18)
            return std::string(shift ? "!" : "1");
        // Having no text is an answer of its own, different from an empty string: it sends the
        // cell on to its last resort, the code itself, as with "?<114>".
        return std::nullopt;
    }
    void change() const { layoutDidChange(); }
};

// Answers come from the public fields, which a test may change at any time between two calls,
// while calls with an effect leave a journal entry or raise the usage counter. A test keeps its
// own shared pointer, so it can steer the controller after building it.
class FakeKeyboardServices : public ZAMKeyboardServices {
public:
    explicit FakeKeyboardServices(shell_test::Journal& journal) : m_journal(journal) {}

    // The screen starts at the origin and measures 1920 x 1080, so its centre is x 960 and a third
    // of its height is y 360. The placement tests build their expected origins from these two
    // numbers.
    Rect targetScreenFrame() const override { return Rect(0, 0, 1920, 1080); }
    Rect screenFrameAtPoint(Point) const override { return Rect(0, 0, 1920, 1080); }
    std::optional<Rect> editedTextArea(QWidget* target) const override
    {
        // The test for a null target comes first, because editedView is null by default and two
        // null pointers would otherwise compare equal and report an area for no view.
        return target && target == editedView ? std::optional<Rect>(editedArea) : std::nullopt;
    }
    std::optional<Rect> windowScreenFrame(QWidget*) const override { return std::nullopt; }
    std::optional<Rect> toolBarFrame() const override { return toolBar; }
    void countKeyboardUsage() override { ++usageCount; }
    void closeGraphicMenu() override { m_journal.note("closeGraphicMenu"); }
    bool isCanvasKeyWindowWithoutTextEdit() const override { return canvasIsKey; }
    void makeEditWindowKeyWindow() override { m_journal.note("makeEditWindowKeyWindow"); }
    std::optional<std::vector<std::uint8_t>> keyboardLayout() const override { return layout; }
    // The same object goes out on each call, so the test and the cells share one translator. With
    // the field set to null the controller runs without any layout text.
    std::shared_ptr<platform::KeyCapTranslator> makeKeyCapTranslator() override { return translator; }

    // Left without a value, this makes the controller build no panel at all, so make() fills it
    // before the controller is constructed.
    std::optional<std::vector<std::uint8_t>> layout;
    std::shared_ptr<FakeTranslator> translator = std::make_shared<FakeTranslator>();
    QWidget* editedView = nullptr;
    Rect editedArea;
    bool canvasIsKey = false;
    int usageCount = 0;
    std::optional<Rect> toolBar;

private:
    // Held by reference, so the journal has to outlive the services.
    shell_test::Journal& m_journal;
};

class ZAMKeyboardTest : public WindowKitTest {
protected:
    void SetUp() override
    {
        WindowKitTest::SetUp();
        services = std::make_shared<FakeKeyboardServices>(journal);
    }
    void TearDown() override
    {
        // The controller and its panel go while the shell of the base fixture is still up; the
        // base is taken down only afterwards.
        controller.reset();
        WindowKitTest::TearDown();
    }

    ZAMKeyboardWindow& make(std::vector<std::uint8_t> layout)
    {
        // The layout has to be readable, since the panel pointer is dereferenced below without a
        // check. The returned reference is good only until the next make() or reset of the
        // controller.
        services->layout = std::move(layout);
        // The new controller is constructed before the assignment destroys the old one, so for a
        // moment both exist. A test that wants the old one gone first resets it beforehand.
        controller = std::make_unique<ZAMKeyboardWindowController>(services);
        return *controller->keyboardPanel();
    }
    // A system click on the key button of the code.
    void press(int keyCode)
    {
        // A failed assertion leaves only this helper, not the calling test, which then runs on
        // without the click.
        ZAMButton* button = controller->keyboardPanel()->buttonWithKeyCode(keyCode);
        ASSERT_TRUE(button);
        // The point (5, 5) lies inside even the smallest button used here, which is 21 x 15.
        systemClick(*button, QPointF(5, 5));
    }
    bool isLatched(int keyCode) const
    {
        // There is no null check, so the code must belong to a key of the current layout. The
        // latch is read from the selected state of the cell.
        const ZAMButton* button = controller->keyboardPanel()->buttonWithKeyCode(keyCode);
        return static_cast<ZAMKeyboardButtonCell&>(button->cell()).isSelected();
    }
    std::string cap(int keyCode) const
    {
        const ZAMButton* button = controller->keyboardPanel()->buttonWithKeyCode(keyCode);
        const auto& cell = static_cast<ZAMKeyboardButtonCell&>(button->cell());
        // The cell is asked with its own current modifier flags, so the result follows whatever is
        // latched at the moment of the call.
        return cell.stringForKeyCode(static_cast<std::uint16_t>(keyCode), cell.modifierFlags());
    }

    platform::RecordingInputInjector injector;
    // Declared after the recorder it refers to and therefore destroyed before it, so the installed
    // injector does not outlive its target. The recorder lives as long as the fixture and collects
    // the events of all panels made in one test.
    platform::ScopedInputInjector installed {injector};
    std::shared_ptr<FakeKeyboardServices> services;
    std::unique_ptr<ZAMKeyboardWindowController> controller;
};

TEST_F(ZAMKeyboardTest, KeyButtonsAreTheLayoutsKeysLessTheirGapsInANonActivatingPanel)
{
    ZAMKeyboardWindow& panel = make(rowOfKeys({0, 36, 11}));
    ASSERT_EQ(panel.buttonList().size(), 3u);
    const int codes[] = {0, 36, 11};
    for (int key = 0; key < 3; ++key) {
        EXPECT_EQ(panel.buttonList()[key].keycode, codes[key]);
        // A key cell of 24 x 20 loses 3 in width and 5 in height to the gaps, and the row starts
        // 10 points in: the second key stands at x 34. Three cells with 10 points on either side
        // also make up the panel's width of 92.
        EXPECT_EQ(panel.buttonList()[key].button->frame(), Rect(10 + 24 * key, 10, 21, 15));
        // Neither the click nor Qt's focus handling may take the keyboard from the window being
        // typed into, or the posted keys would miss it.
        EXPECT_TRUE(panel.buttonList()[key].button->nonactivate());
        EXPECT_EQ(panel.buttonList()[key].button->focusPolicy(), Qt::NoFocus);
    }
    // Return lies below the other keys.
    const auto& subviews = panel.contentView().subviews();
    // Return is second in the layout, so finding it at the front shows that the subviews are not
    // simply in layout order.
    EXPECT_EQ(subviews.front(), static_cast<platform::PenAwareNode*>(panel.buttonWithKeyCode(36)));
    // The layout's 92 x 48 plus the 4 points the title strip takes beyond the layout's 18.
    EXPECT_EQ(panel.frame().size, Size(92, 52));
    EXPECT_EQ(panel.window().level(), 104);
    EXPECT_TRUE(panel.window().isKindOfClass(ZAMKeyboardWindow::kClassName));
    // Both the window and the panel must refuse to become key, because posted keys go to whichever
    // window holds the keyboard.
    EXPECT_FALSE(panel.window().canBecomeKeyWindow());
    EXPECT_FALSE(panel.canBecomeKeyWindow());
    // Building the controller only prepares the panel; showing it is a separate step.
    EXPECT_FALSE(panel.window().isVisible());
}

TEST_F(ZAMKeyboardTest, ModifiersLatchForTheNextKeyAndCapsLockUntilPressedAgain)
{
    constexpr int A = 0, B = 11, Shift = 56, Caps = 57, Command = 55, Option = 58, Control = 59;
    // One click on a character key sends a down and an up event with the same flags, while a
    // modifier sends nothing itself. In the first case the first A carries 0x20000 and the second
    // A carries 0, because the first one used up the Shift. 0x1C0000 is three modifier bits
    // joined: 0x100000, 0x80000 and 0x40000.
    const struct {
        const char* name;
        std::vector<int> presses;
        std::vector<KeyEvent> sent;
        std::vector<int> latched;
    } cases[] = {
        {"Shift then A", {Shift, A, A}, {{0, true, 0x20000}, {0, false, 0x20000}, {0, true, 0}, {0, false, 0}}, {}},
        {"Caps Lock, A, B", {Caps, A, B},
            {{0, true, 0x10000}, {0, false, 0x10000}, {11, true, 0x10000}, {11, false, 0x10000}}, {Caps}},
        {"Caps Lock twice", {Caps, Caps, A}, {{0, true, 0}, {0, false, 0}}, {}},
        {"Shift twice", {Shift, Shift}, {}, {}},
        {"Shift latched", {Shift}, {}, {Shift}},
        {"Command, Option, Control", {Command, Option, Control, A}, {{0, true, 0x1C0000}, {0, false, 0x1C0000}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The old panel with its latches goes before the next one is built, so the two never stand
        // side by side.
        controller.reset();
        make(rowOfKeys({A, B, Shift, Caps, Command, Option, Control}));
        // The recorder is not emptied between cases, so only the events after this count belong to
        // the case.
        const std::size_t before = injector.keyEvents().size();
        for (int key : c.presses)
            press(key);
        // Kept in one vector, so that the begin and end used below belong to the same container.
        const std::vector<KeyEvent> all = injector.keyEvents();
        EXPECT_THAT(
            std::vector<KeyEvent>(all.begin() + static_cast<long>(before), all.end()), ElementsAreArray(c.sent));
        // All five modifiers are checked, not just those pressed, so a latch that stays on or
        // spreads to another key is noticed.
        for (int key : {Shift, Caps, Command, Option, Control})
            EXPECT_EQ(isLatched(key), std::find(c.latched.begin(), c.latched.end(), key) != c.latched.end()) << key;
    }
}

TEST_F(ZAMKeyboardTest, WithFnTheArrowsShowAndSendTheirFnKeys)
{
    make(rowOfKeys({63, 123, 124, 125, 126}));
    EXPECT_EQ(cap(123), "←");
    // Fn replaces the key code and adds no flag: with Fn latched, key 123 is sent as 115 with
    // flags 0.
    const struct {
        int arrow;
        std::uint16_t sent;
        const char* shown;
    } arrows[] = {{123, 115, "home"}, {124, 119, "end"}, {125, 121, "page down"}, {126, 116, "page up"}};
    for (const auto& arrow : arrows) {
        SCOPED_TRACE(arrow.arrow);
        const std::size_t before = injector.keyEvents().size();
        // Each round has to press Fn anew, since the arrow of the round before released it.
        press(63);
        EXPECT_EQ(cap(arrow.arrow), arrow.shown);
        press(arrow.arrow);
        const std::vector<KeyEvent> all = injector.keyEvents();
        EXPECT_THAT(std::vector<KeyEvent>(all.begin() + static_cast<long>(before), all.end()),
            ElementsAre(KeyEvent {arrow.sent, true, 0}, KeyEvent {arrow.sent, false, 0}));
        // Fn is released after the key.
        EXPECT_FALSE(isLatched(63));
        // With the latch gone the cap is back to the plain arrow, so the cap follows the state and
        // is not changed for good.
        EXPECT_EQ(cap(arrow.arrow),
            std::string(arrow.arrow == 123 ? "←"
                    : arrow.arrow == 124   ? "→"
                    : arrow.arrow == 125   ? "↓"
                                           : "↑"));
    }
}

TEST_F(ZAMKeyboardTest, CapsComeFromTheStringsThenTheLayoutThenTheCode)
{
    make(rowOfKeys({0, 18, 56, 57, 114}));
    EXPECT_EQ(cap(0), "a");
    EXPECT_EQ(cap(18), "1");
    // The translator has no text for 56, so this cap can only come from the keyboard's own
    // strings. Key 114 has neither a string nor a translated text and ends as its code.
    EXPECT_EQ(cap(56), "shift");
    EXPECT_EQ(cap(114), "?<114>");
    press(56);
    EXPECT_EQ(cap(0), "A");
    EXPECT_EQ(cap(18), "!");
    // The click on A uses up the Shift, so the cap read next is lower case again. Caps Lock,
    // pressed after that, raises the letter but not the digit.
    press(0);
    EXPECT_EQ(cap(0), "a");
    press(57);
    EXPECT_EQ(cap(0), "A");
    EXPECT_EQ(cap(18), "1");
    // Without a layout the caps are empty, labels aside.
    auto bare = std::make_shared<FakeKeyboardServices>(journal);
    bare->translator = nullptr;
    bare->layout = rowOfKeys({0, 56});
    ZAMKeyboardWindowController plain(bare);
    const auto& cell = static_cast<ZAMKeyboardButtonCell&>(plain.keyboardPanel()->buttonWithKeyCode(0)->cell());
    // With no translator at all the result is empty and not "?<0>"; that form is for a translator
    // which has no text for the key.
    EXPECT_EQ(cell.stringForKeyCode(0, 0), "");
    // The cell of key 0 is asked about 56: the lookup goes by the code passed in, not by the
    // cell's own key.
    EXPECT_EQ(cell.stringForKeyCode(56, 0), "shift");
}

TEST_F(ZAMKeyboardTest, KeysGoToTheEditWindowWhenACanvasWindowHoldsTheKeyboard)
{
    make(rowOfKeys({0}));
    services->canvasIsKey = true;
    press(0);
    // The fake leaves canvasIsKey true after the request, so the request comes twice during one
    // click, as many times as there are events, down and up.
    EXPECT_EQ(entriesStartingWith("makeEditWindowKeyWindow").size(), 2u);
    EXPECT_EQ(injector.keyEvents().size(), 2u);
}

TEST_F(ZAMKeyboardTest, AnLShapedKeyIsDrawnInsideItsOutlineOnly)
{
    // Return of two points: 60 x 80 with its lower part from x 10.5 on; its button is 57 x 75.
    ZAMKeyboardWindow& panel = make(layoutBytes({0, 0, 40, 30, 0, 0, 0, 0, 1, 1, 20, 30, 40, 5, 0, 36, 0, 0}));
    // The fields 1, 1 in the layout above stand for one shape whose outline has two points (a
    // count less one), then come (20, 30) and (40, 5), v before h, and a single key with code 36.
    ZAMButton& key = *panel.buttonWithKeyCode(36);
    EXPECT_EQ(key.frame().size, Size(57, 75));
    const QImage face = key.picture();
    // The sample (4, 60) lies left of the lower part, in the corner the outline leaves out, so it
    // must stay transparent. (4, 20) is in the full-width upper part and (30, 60) inside the lower
    // part.
    EXPECT_EQ(qAlpha(face.pixel(4, 60)), 0);
    EXPECT_EQ(qAlpha(face.pixel(4, 20)), 255);
    EXPECT_EQ(qAlpha(face.pixel(30, 60)), 255);
    // A latched key takes the pressed gradient.
    const QRgb plain = key.picture().pixel(30, 10);
    // The state is set on the cell directly, without a click, so that only the drawing is under
    // test. The same pixel is compared before and after.
    static_cast<ZAMKeyboardButtonCell&>(key.cell()).selected(true);
    EXPECT_NE(key.picture().pixel(30, 10), plain);
}

TEST_F(ZAMKeyboardTest, LongCapsShrinkUntilTheyFitTheirKeys)
{
    // Keys of 60 x 40 (buttons of 57 x 35) for Caps Lock and Control, and an L-shaped Return of 60 x 80.
    const auto key = [this](std::vector<std::uint8_t> layout, int code) {
        // Each call replaces the fixture's panel, so the picture is taken and returned as an image
        // of its own before the next case runs. A missing button gives a null image, which the
        // assertion in the loop stops at.
        ZAMKeyboardWindow& panel = make(std::move(layout));
        ZAMButton* button = panel.buttonWithKeyCode(code);
        return button ? button->picture().convertToFormat(QImage::Format_ARGB32) : QImage();
    };
    const struct {
        const char* name;
        std::vector<std::uint8_t> layout;
        int code;
    } cases[] = {
        {"caps lock", layoutBytes({0, 0, 20, 30, 0, 0, 0, 0, 1, 0, 20, 30, 0, 57, 0, 0}), 57},
        {"control", layoutBytes({0, 0, 20, 30, 0, 0, 0, 0, 1, 0, 20, 30, 0, 59, 0, 0}), 59},
        {"return", layoutBytes({0, 0, 40, 30, 0, 0, 0, 0, 1, 1, 20, 30, 40, 5, 0, 36, 0, 0}), 36},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage face = key(c.layout, c.code);
        ASSERT_FALSE(face.isNull());
        // The cap's black glyphs stand inside the key: none on the two columns along either side.
        int glyphs = 0;
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x) {
                // Only fully opaque and clearly dark pixels count as glyph, so soft edges and the
                // key's lighter face do not disturb the check.
                if (qAlpha(face.pixel(x, y)) < 255 || qGray(face.pixel(x, y)) > 60)
                    continue;
                ++glyphs;
                // For a face 57 wide the allowed columns are 2 to 54. A cap drawn too large would
                // reach or cross them.
                EXPECT_TRUE(x >= 2 && x < face.width() - 2) << x << ", " << y;
            }
        // Without this lower limit a key with no cap at all would pass the column check.
        EXPECT_GT(glyphs, 10);
    }
}

TEST(ZAMKeyboardPlacement, ThePanelKeepsClearOfTheEditedTextAndTheToolBarAtTheBottomCentreLeftOrRight)
{
    // The 600 wide panel has three candidate places at the bottom, tried in the order centre
    // (660), left (0), right (1320). The bar covers x 513 to 1407 and y 10 to 60, so it meets all
    // three, and each is then raised to y 60.
    const Rect screen(0, 0, 1920, 1080);
    const Size panel(600, 250);
    const Rect bar(513, 10, 894, 50);
    // In the third case the text spans x 300 to 1100 and meets both the centre place (660 to 1260)
    // and the left one (0 to 600), leaving the right. In the last case it covers the whole width
    // up to y 400, so no place is clear and the last candidate is kept.
    const struct {
        const char* name;
        Rect area;
        std::optional<Rect> toolBar;
        Point origin;
    } cases[] = {
        {"clear of the centre", Rect(100, 600, 200, 40), std::nullopt, Point(660, 0)},
        {"over the centre", Rect(900, 100, 200, 40), std::nullopt, Point(0, 0)},
        {"over the centre and the left", Rect(300, 100, 800, 40), std::nullopt, Point(1320, 0)},
        {"above the tool bar", Rect(100, 600, 200, 40), bar, Point(660, 60)},
        {"over the centre above the tool bar", Rect(900, 100, 200, 40), bar, Point(0, 60)},
        {"nowhere clear: the last place, above the bar", Rect(0, 0, 1920, 400), bar, Point(1320, 60)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            keyboardOriginClearOf(panel, keyboardBottomOrigins(panel, screen), screen, c.area, c.toolBar), c.origin);
    }
}

TEST_F(ZAMKeyboardTest, ForASavePanelTheKeyboardStandsAtAThirdOfTheScreenOrBelowThePanelClearOfIt)
{
    ZAMKeyboardWindow& panel = make(rowOfKeys({0}));
    const Size size = panel.frame().size;
    // A panel in the upper part of the screen leaves the keyboard its place at a third of the screen.
    const Rect high(660, 500, 600, 460);
    controller->showForPanel(high);
    EXPECT_EQ(panel.frame().origin, Point(960 - size.width / 2, 360 - size.height / 2));
    EXPECT_FALSE(panel.frame().intersectsRect(high));
    // A panel down to that place: the keyboard goes to the bottom centre.
    const Rect low(660, 200, 600, 700);
    controller->showForPanel(low);
    EXPECT_EQ(panel.frame().origin, Point(960 - size.width / 2, 0));
    EXPECT_EQ(services->usageCount, 0) << "shown for a panel, not by the user";
}

TEST_F(ZAMKeyboardTest, ShowingWithoutATargetCentresOnceCountsEveryTimeAndTheLockKeepsIt)
{
    ZAMKeyboardWindow& panel = make(rowOfKeys({0}));
    const Size size = panel.frame().size;
    controller->show(nullptr);
    EXPECT_TRUE(controller->isVisible());
    EXPECT_EQ(panel.frame().origin, Point(960 - size.width / 2, 360 - size.height / 2));
    EXPECT_EQ(services->usageCount, 1);
    // Shown again without a target: it stays where the user put it, and counts.
    panel.setFrameOrigin(Point(50, 60));
    controller->show(nullptr);
    EXPECT_EQ(panel.frame().origin, Point(50, 60));
    EXPECT_EQ(services->usageCount, 2);

    // An edited text below the panel: the panel moves to the bottom centre, without a count.
    QWidget view;
    services->editedView = &view;
    // The area spans x 40 to 140 and y 40 to 70 and so meets the panel standing at (50, 60). The
    // bottom centre at (938, 0) is clear of it.
    services->editedArea = Rect(40, 40, 100, 30);
    controller->showForEditText(&view);
    EXPECT_EQ(panel.frame().origin, Point(960 - size.width / 2, 0));
    EXPECT_EQ(services->usageCount, 2);

    // The lock keeps the panel at the end of an edit; without it the panel goes.
    controller->showLock(true);
    controller->close();
    EXPECT_TRUE(controller->isVisible());
    // Lifting the lock is followed by a fresh close(), so the check does not depend on the refused
    // one taking effect later.
    controller->showLock(false);
    controller->close();
    EXPECT_FALSE(controller->isVisible());
}

TEST_F(ZAMKeyboardTest, WithoutAReadableLayoutThereIsNoPanelAndShowingDoesNothing)
{
    // The truncated layout ends after 11 fields, in the middle of its only outline point: v is
    // there and h is missing.
    const struct {
        const char* name;
        std::optional<std::vector<std::uint8_t>> layout;
    } cases[] = {{"missing", std::nullopt}, {"truncated", layoutBytes({0, 0, 10, 12, 0, 0, 0, 0, 1, 0, 10})}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        services->layout = c.layout;
        ZAMKeyboardWindowController made(services);
        EXPECT_FALSE(made.keyboardPanel());
        // Showing twice covers both the first show and a repeated one; neither may count as use
        // when there is no panel.
        made.show(nullptr);
        made.show(nullptr);
        EXPECT_FALSE(made.isVisible());
        EXPECT_EQ(services->usageCount, 0);
    }
}

TEST_F(ZAMKeyboardTest, MovingThePanelClosesTheObjectMenu)
{
    ZAMKeyboardWindow& panel = make(rowOfKeys({0}));
    controller->show(nullptr);
    // The move is announced on the window directly. Since the journal is not cleared after show(),
    // the single entry also means that showing did not close the menu.
    panel.window().postWillMove();
    EXPECT_EQ(entriesStartingWith("closeGraphicMenu").size(), 1u);
}

} // namespace
