// The text tool window offscreen over a real editing view: size, family and colour changes of the
// selection or of the typing attributes, the colour panels, the menus' marks, bold by the family's
// faces, and the placement beside the text.

#include "ToolWindowTestSupport.h"

#include "04_Quillan/Graphic/ZAMTextView.h"
#include "04_Quillan/ToolBar/ZAMTextEditWindowController.h"

#include <QTextCursor>

using namespace toolbar_test;
using platform::Color;
using ::testing::ElementsAre;

namespace {

// Three families in no order; "Alpha" has no bold face.
class FakeFonts : public ZAMTextFontCatalog {
public:
    std::vector<std::string> families() const override { return {"gamma", "Alpha", "beta"}; }
    bool hasBoldFace(const std::string& family) const override { return family != "Alpha"; }
    bool hasItalicFace(const std::string&) const override { return true; }
};

class ZAMTextEditWindowTest : public ToolWindowTest {
protected:
    void SetUp() override
    {
        ToolWindowTest::SetUp();
        makeText();
    }
    // "small" in beta 12 and "LARGE" in gamma 18, edited with the tool.
    void makeText()
    {
        // A test may call this again to get the starting text back. The old tool goes before the
        // view it edits is replaced; on the first call there is nothing to reset.
        tool.reset();
        view = std::make_unique<ZAMTextView>(Rect(0, 0, 300, 100));
        platform::AttributedString text;
        platform::StringAttributes small;
        small.font.family = "beta";
        small.font.pointSize = 12;
        platform::StringAttributes large;
        large.font.family = "gamma";
        large.font.pointSize = 18;
        // The runs differ in both family and size, so they stay two runs when one of these becomes
        // equal: at size 24 the text is still beta 24 and gamma 24.
        text.appendString("small", small);
        text.appendString("LARGE", large);
        view->setAttributedString(text);
        tool = std::make_unique<ZAMTextEditWindowController>(tools, std::make_shared<FakeFonts>());
        // Without a placement the window is centred on the target screen, and the journal gets a
        // tools.centerOnTargetScreen entry that a later test counts.
        tool->showWindowWithTarget(view.get(), std::nullopt);
    }
    void TearDown() override
    {
        // The tool goes first, while the view it targets still exists, and the base fixture last.
        tool.reset();
        view.reset();
        ToolWindowTest::TearDown();
    }
    void selectAll()
    {
        // The cursor is a copy: selecting with it changes nothing in the view until setTextCursor
        // hands it back.
        QTextCursor cursor = view->textCursor();
        cursor.select(QTextCursor::Document);
        view->setTextCursor(cursor);
    }
    void choose(
        ZAMTextPopUpButton& menu, const char* title, void (ZAMTextEditWindowController::*action)(ZAMTextPopUpButton&))
    {
        menu.setCurrentIndex(menu.findText(QString::fromLatin1(title)));
        // findText gives -1 for a title that is not in the menu. The assertion then leaves this
        // helper before the action runs, though the calling test goes on.
        ASSERT_GE(menu.currentIndex(), 0) << title;
        (tool.get()->*action)(menu);
    }
    // (family, size) of each run of the text.
    std::vector<std::pair<std::string, double>> runs() const
    {
        std::vector<std::pair<std::string, double>> found;
        view->attributedString().enumerateRuns([&](const platform::TextRange&, const platform::StringAttributes& a) {
            found.emplace_back(a.font.family, a.font.pointSize);
        });
        return found;
    }

    std::unique_ptr<ZAMTextView> view;
    std::unique_ptr<ZAMTextEditWindowController> tool;
};

TEST_F(ZAMTextEditWindowTest, ASizeOrFamilyChangeOfTheSelectionKeepsWhatItDoesNotTouch)
{
    selectAll();
    choose(tool->sizeMenu(), "24", &ZAMTextEditWindowController::sizeMenu);
    EXPECT_THAT(
        runs(), ElementsAre(std::pair<std::string, double>("beta", 24), std::pair<std::string, double>("gamma", 24)));

    makeText();
    selectAll();
    choose(tool->fontMenu(), "Alpha", &ZAMTextEditWindowController::fontMenu);
    EXPECT_THAT(
        runs(), ElementsAre(std::pair<std::string, double>("Alpha", 12), std::pair<std::string, double>("Alpha", 18)));
}

TEST_F(ZAMTextEditWindowTest, WithNothingSelectedOnlyTheTypingAttributesChange)
{
    const auto before = view->attributedString();
    // The new view has no selection, so the three changes gather in the typing attributes: the
    // size 36 must still be there after the family and the colour are set.
    choose(tool->sizeMenu(), "36", &ZAMTextEditWindowController::sizeMenu);
    choose(tool->fontMenu(), "beta", &ZAMTextEditWindowController::fontMenu);
    tool->selectTextColor(1);
    EXPECT_EQ(view->attributedString(), before);
    const platform::StringAttributes typing = view->typingAttributes();
    EXPECT_EQ(typing.font.pointSize, 36);
    EXPECT_EQ(typing.font.family, "beta");
    EXPECT_EQ(typing.foregroundColor, std::optional<Color>(Color::colorWithColorType(1)));
}

TEST_F(ZAMTextEditWindowTest, TheMenusShowTheTypingAttributesAndBoldFollowsTheFamilysFaces)
{
    std::vector<std::string> titles;
    for (int index = 0; index < tool->fontMenu().count(); ++index)
        titles.push_back(tool->fontMenu().itemText(index).toStdString());
    EXPECT_THAT(titles, ElementsAre("Alpha", "beta", "gamma")) << "sorted without regard to case";
    EXPECT_EQ(tool->sizeMenu().count(), 16);

    platform::StringAttributes typing = view->typingAttributes();
    typing.font.family = "beta";
    typing.font.pointSize = 18;
    // The menus are read straight after this call, with no updateControls in between, so a change
    // made on the view has to reach the tool by itself.
    view->setTypingAttributes(typing);
    EXPECT_EQ(tool->fontMenu().currentText().toStdString(), "beta");
    EXPECT_EQ(tool->sizeMenu().currentText().toStdString(), "18");
    EXPECT_TRUE(tool->boldButton().cell().enabled);

    typing.font.family = "Alpha";
    typing.font.pointSize = 13;
    view->setTypingAttributes(typing);
    EXPECT_FALSE(tool->boldButton().cell().enabled) << "a family without a bold face";
    EXPECT_TRUE(tool->italicButton().cell().enabled);
    EXPECT_EQ(tool->sizeMenu().currentIndex(), -1) << "a size not in the list";
}

TEST_F(ZAMTextEditWindowTest, TheColourPanelsAndTheNoneBackground)
{
    tool->windowObject().setFrameOrigin(Point(600, 500));
    tool->bgColorButton(nullptr);
    // One panel controller serves both colour buttons, so this reference is used on while the
    // panel closes and opens again for the other purpose.
    ZAMTextEditColorPanelController& panel = tool->colorPanelController();
    EXPECT_TRUE(panel.window().isVisible());
    EXPECT_FALSE(panel.noneButton().isHidden());
    const double backgroundHeight = panel.window().frame().height();
    panel.colorButton(&panel.noneButton());
    EXPECT_FALSE(panel.window().isVisible());
    // Choosing none sets two different colours: the view turns white, while the background of the
    // text becomes clear.
    EXPECT_EQ(view->viewBackgroundColor(), Color::whiteColor());
    EXPECT_EQ(view->textBGColor(), Color::clearColor());

    tool->bgColorButton(nullptr);
    panel.colorButton(&panel.colorButton(4));
    EXPECT_EQ(view->textBGColor(), Color::colorWithColorType(4));

    tool->textColorButton(nullptr);
    EXPECT_TRUE(panel.noneButton().isHidden());
    EXPECT_EQ(panel.window().frame().height(), backgroundHeight - 49);
    // The panel lies centred under the button.
    const Rect button = tool->textColorButton().frame();
    // The button's frame counts from the window's corner, so the window's origin is added to
    // compare on the screen. As y grows upwards, the panel's top edge meets the button's bottom
    // edge.
    const Rect window = tool->window().frame();
    EXPECT_EQ(panel.window().frame().maxY(), window.minY() + button.minY());
    EXPECT_EQ(panel.window().frame().midX(), window.minX() + button.midX());
}

TEST_F(ZAMTextEditWindowTest, TheTextColourButtonShowsTheColourTheNextCharactersGet)
{
    // The bar under the "A", in the middle of the button's lower part.
    const auto bar = [&] {
        // The picture is fetched at every call, so the lambda shows the present state. Its rows
        // count from the top: a height of 40 gives 31.2, cut to row 31.
        const QImage picture = tool->textColorButton().picture();
        return picture.pixelColor(picture.width() / 2, static_cast<int>(picture.height() * 0.78));
    };
    platform::StringAttributes typing = view->typingAttributes();
    typing.foregroundColor = Color::colorWithColorType(0);
    view->setTypingAttributes(typing);
    EXPECT_EQ(bar(), QColor(60, 60, 60)) << "a new text's dark grey";

    tool->selectTextColor(2);
    EXPECT_EQ(bar(), Color::colorWithColorType(2).toQColor()) << "blue chosen";

    // Characters without a colour of their own draw black.
    typing.foregroundColor.reset();
    view->setTypingAttributes(typing);
    EXPECT_EQ(bar(), QColor(Qt::black));
}

TEST_F(ZAMTextEditWindowTest, WithoutAnEditingViewEveryActionDoesNothing)
{
    view.reset();
    EXPECT_EQ(tool->targetTextView(), nullptr) << "the view's end clears the target";
    tool->selectBGColor(1);
    tool->selectTextColor(1);
    tool->boldButton(nullptr);
    tool->underlineButton(nullptr);
    // The menu keeps its titles without a target, so "24" is found and the action really runs.
    choose(tool->sizeMenu(), "24", &ZAMTextEditWindowController::sizeMenu);
    tool->updateControls();
    tool->showWindowWithTarget(nullptr, std::nullopt);
    // One entry comes from makeText in SetUp, the other from the call just above.
    EXPECT_EQ(entriesStartingWith("tools.centerOnTargetScreen").size(), 2u);
}

TEST_F(ZAMTextEditWindowTest, TheWindowStandsAboveTheTextBelowItNearTheTopAndAtZeroNearTheLeftEdge)
{
    const Size size(577, 50);
    const Rect screen(0, 0, 1920, 1080);
    ZAMTextEditWindowController::TextPlacement placement;
    placement.canvasWindow = Rect(0, 0, 1920, 1080);
    placement.pageHeight = 1080;
    placement.textFrame = Rect(400, 500, 300, 60);
    // The text frame counts from the page's top and the window from the screen's bottom. The
    // text's top is at 1080 - 500 = 580, and the window stands 10 above it.
    EXPECT_EQ(ZAMTextEditWindowController::originForText(placement, size, screen), Point(400, 590));
    placement.textFrame = Rect(-30, 10, 300, 60);
    // Above the text the window would end at 1070 + 10 + 50 = 1130, past the screen's 1080, so it
    // goes below. The text's bottom is at 1010, a gap of 10 puts the window's top at 1000 and its
    // origin at 950.
    EXPECT_EQ(
        ZAMTextEditWindowController::originForText(placement, size, screen), Point(0, 1080 - 10 + 10 - 60 - 50 - 20));
    placement.textFrame = Rect(1800, 500, 300, 60);
    // From 1800 the window would end at 2377, so it moves left until it ends at 1920, which gives
    // x 1343.
    EXPECT_EQ(ZAMTextEditWindowController::originForText(placement, size, screen).x, 1920 - 577);
    placement.drawScale = 0.5;
    placement.canvasWindow = Rect(100, 200, 960, 540);
    placement.textFrame = Rect(400, 500, 300, 60);
    // Page distances are halved before the canvas window's place is added: x is 100 + 200 = 300,
    // the text's top is 740 - 250 = 490, and the gap of 10 gives y 500.
    EXPECT_EQ(ZAMTextEditWindowController::originForText(placement, size, screen), Point(300, 200 + 540 - 250 + 10));
}

TEST_F(ZAMTextEditWindowTest, TheLayoutFollowsTheToolBarSize)
{
    EXPECT_EQ(tool->window().frame().size, Size(577, 50));
    EXPECT_EQ(tool->finishButton().frame(), Rect(522, 19, 40, 26));
    // The new size takes effect with updateWindowSize. The small layout has numbers of its own:
    // 0.8 times 577 would be 461.6, not 460.
    tools->size = 0;
    tool->updateWindowSize();
    EXPECT_EQ(tool->window().frame().size, Size(460, 40));
    EXPECT_EQ(tool->sizeMenu().frame(), Rect(182, 4, 48, 32));
    EXPECT_NE(std::find(tools->asked.begin(), tools->asked.end(), "Text_Bold_Press_S.png"), tools->asked.end());
}

} // namespace
