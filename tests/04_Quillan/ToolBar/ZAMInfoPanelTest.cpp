// The about panel's contents and places, the document title bar's view and the privacy consent
// alert.

#include "04_Quillan/ToolBar/ZAMInfoPanel.h"
#include "04_Quillan/App/ShellTestSupport.h"
#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"
#include "04_Quillan/ToolBar/PresentationToolTestSupport.h"
#include "04_Quillan/ToolBar/ZAMDocumentTitlebarView.h"
#include "04_Quillan/ToolBar/ZAMUserConsentAlert.h"

namespace presentation_test {
namespace {

using namespace std::chrono_literals;

// The tool bar's window controller as the sender of the about command.
class ToolBarSender : public shell_test::FakeToolBar, public ZAMActionSender {
public:
    using FakeToolBar::FakeToolBar;
};

class InfoPanelTest : public PresentationToolTest {
protected:
    // Each call builds a new panel over the same services, so a test can change the services and
    // make a second panel to see the effect. The default information has a version, a build, an
    // icon and a notice; tests pass their own to leave some out.
    std::unique_ptr<ZAMInfoPanel> makePanel(
        ZAMApplicationInformation information = {{"CFBundleShortVersionString", "2.1"}, {"CFBundleVersion", "345"},
            {"CFBundleIconFile", "Quillan.png"}, {"NSHumanReadableCopyright", "Plain notice"}})
    {
        return std::make_unique<ZAMInfoPanel>(services, std::move(information));
    }
};

TEST_F(InfoPanelTest, TheVersionShowsTheShortVersionWithTheBuildOrTheBuildAlone)
{
    // With both values the build goes in brackets; with the build alone it stands bare; with
    // neither the version is empty.
    const struct {
        ZAMApplicationInformation information;
        std::string version;
    } cases[] = {
        {{{"CFBundleShortVersionString", "2.1"}, {"CFBundleVersion", "345"}}, "2.1 (345)"},
        {{{"CFBundleVersion", "345"}}, "345"},
        {{}, ""},
    };
    for (const auto& each : cases)
        EXPECT_EQ(makePanel(each.information)->version(), each.version) << each.version;
}

TEST_F(InfoPanelTest, ContentsAndFirstPlaceComeFromTheApplicationInformation)
{
    auto panel = makePanel();
    EXPECT_EQ(panel->appName(), "L:STR_ZAM_APP_NAME");
    EXPECT_TRUE(panel->hasIcon());
    // The legal notice prefers the "InfoPlist" table to the information's own value.
    EXPECT_EQ(panel->legalText(), "Plain notice");
    // The table entry is added after the first panel was checked, and a second panel is built to
    // read it.
    services->tables["InfoPlist/NSHumanReadableCopyright"] = "Table notice";
    EXPECT_EQ(makePanel()->legalText(), "Table notice");

    const Rect frame = panel->infoPanel().frame();
    // Places are measured from the bottom left, so the panel is centred across 1920 and its top
    // edge lies 150 below the top, at 930.
    EXPECT_EQ(frame.origin, Point((1920 - frame.width()) / 2, 1080 - 150 - frame.height()));
    EXPECT_EQ(panel->infoPanel().window().level(), 105);
    EXPECT_TRUE(panel->infoPanel().isNoCapture());
    EXPECT_TRUE(panel->infoPanel().hasCustomZAMTitlebar());
    // Information without an icon file name leaves the panel without an icon.
    EXPECT_FALSE(makePanel({{"CFBundleVersion", "1"}})->hasIcon());
}

TEST_F(InfoPanelTest, FromTheToolBarItSitsCentredOnThatScreenWithItsTopAtFourFifths)
{
    auto panel = makePanel();
    ToolBarSender bar(journal);
    // The bar's screen starts at x 1920, so a place worked out from the first screen would fail
    // the check.
    services->windowScreen = Rect(1920, 0, 1920, 1080);
    panel->showInfoPanel(&bar);
    const Rect frame = panel->infoPanel().frame();
    // The centre is 1920 + 960 = 2880 and the top is 864, four fifths of 1080. Both coordinates
    // are rounded down: a width of 401 would give 2679.5 and so 2679.
    EXPECT_EQ(frame.origin, Point(std::floor(1920 + 960 - frame.width() / 2), std::floor(864 - frame.height())));
    EXPECT_TRUE(panel->infoPanel().window().isVisible());
    EXPECT_FALSE(journal.contains("app.centerOnTargetScreen"));

    // Any other sender centres it on the target screen.
    panel->showInfoPanel(nullptr);
    EXPECT_TRUE(journal.contains("app.centerOnTargetScreen"));
}

TEST_F(InfoPanelTest, AScreenChangeCentresAPanelPartlyOffTheFrameAndLeavesOneInside)
{
    auto panel = makePanel();
    panel->showInfoPanel(nullptr);
    panel->infoPanel().setFrameOrigin(Point(100, 100));
    // Showing the panel with no sender already noted a centring, which would hide whether the
    // screen change caused one.
    journal.clear();
    platform::NotificationCenter::defaultCenter().postNotificationName(ZAMDidChangeScreenParametersNotification);
    EXPECT_EQ(panel->infoPanel().frame().origin, Point(100, 100));
    EXPECT_FALSE(journal.contains("app.centerOnTargetScreen"));

    // From x 1800 just 120 points remain before the right edge at 1920, so a wider panel sticks
    // out.
    panel->infoPanel().setFrameOrigin(Point(1800, 100));
    platform::NotificationCenter::defaultCenter().postNotificationName(ZAMDidChangeScreenParametersNotification);
    EXPECT_TRUE(journal.contains("app.centerOnTargetScreen"));
    EXPECT_TRUE(services->target.containsRect(panel->infoPanel().frame()));
}

TEST_F(InfoPanelTest, ItsObserversAreRegisteredOncePerShowingCycle)
{
    auto panel = makePanel();
    // The second showing must not register again: the count stays at 3 instead of rising to 6.
    panel->showInfoPanel(nullptr);
    panel->showInfoPanel(nullptr);
    EXPECT_EQ(panel->observationCount(), 3);
    journal.clear();
    panel->infoPanel().window().postWillMove();
    // The whole list is compared, so an observer registered twice would fail here by repeating its
    // entries.
    EXPECT_EQ(entriesStartingWith("app."), (std::vector<std::string> {"app.closeGraphicMenu", "app.activateZAM"}));

    panel->close();
    EXPECT_FALSE(panel->infoPanel().window().isVisible());
    EXPECT_EQ(panel->observationCount(), 0);
    EXPECT_TRUE(journal.contains("app.makeActiveWindowKeyWindow"));
    journal.clear();
    // A move posted after closing must reach nobody, which checks the removal by its effect as
    // well as by the count.
    panel->infoPanel().window().postWillMove();
    EXPECT_TRUE(entriesStartingWith("app.").empty());
    panel->showInfoPanel(nullptr);
    EXPECT_EQ(panel->observationCount(), 3);
}

TEST_F(InfoPanelTest, TheTitleBarShowsTheIconAndCutsALongTitleWithAnEllipsis)
{
    ZAMDocumentTitlebarView view(Rect(0, 0, 1920, 26), services);
    view.setupTitlebarView();
    EXPECT_TRUE(view.hasIcon());
    // The field runs from x 24 to 1884, leaving 36 points free at the right of the 1920 wide view.
    EXPECT_EQ(view.titleFieldFrame(), Rect(24, 4, 1920 - 24 - 4 - 32, 16));
    view.setTitleString("Whiteboard0001.zam");
    EXPECT_EQ(view.displayedTitle(), "Whiteboard0001.zam");
    const std::string longTitle = std::string(600, 'W') + ".zam";
    view.setTitleString(longTitle);
    // Cutting affects the displayed text alone; the title that was set is kept whole.
    EXPECT_EQ(view.titleString(), longTitle);
    const std::string shown = view.displayedTitle();
    // Sizes are in bytes and the ellipsis takes three in UTF-8, so more than three bytes of the
    // title must have gone.
    EXPECT_LT(shown.size(), longTitle.size());
    EXPECT_TRUE(shown.ends_with("\u2026")) << shown;
    EXPECT_TRUE(shown.starts_with("WWW"));

    ZAMVirtualHIDMouse& first = pen(0x1000);
    EXPECT_TRUE(view.changeToArrow(first));
    view.setHidden(true);
    // The point lies inside the 1920 x 26 view, so hiding is what makes the hit fail.
    EXPECT_FALSE(view.hitTestLocation(first, Point(10, 10)));
}

TEST_F(InfoPanelTest, ThePrivacyAlertShowsOneOkButtonCentredWithoutAShieldAndCallsOnce)
{
    int calls = 0;
    const auto target = std::make_shared<int>(0);
    auto alert = ZAMUserConsentAlert::ualert(services);
    alert->alertPrivacyPermission(
        ZAMAlert::callback(target, std::function<void(ZAMAlert&)>([&calls](ZAMAlert&) { ++calls; })),
        "Screen recording is missing.");
    const Rect frame = alert->window().frame();
    // The alert spans x 720 to 1200, centred on 960, and y 329 to 540, so its top edge, not its
    // middle, sits at half the screen's height.
    EXPECT_EQ(frame, Rect(960 - 240, 540 - 211, 480, 211));
    EXPECT_EQ(alert->messageFrame(), Rect(109, 30, 354, 141));
    EXPECT_EQ(alert->message(), "Screen recording is missing.");
    EXPECT_FALSE(alert->button(0).isHidden());
    EXPECT_TRUE(alert->button(1).isHidden());
    EXPECT_TRUE(alert->button(2).isHidden());
    EXPECT_TRUE(alert->checkBox().isHidden());
    EXPECT_EQ(ZAMAlert::shieldHolders(), 0);
    EXPECT_EQ(alert->window().window().level(), 999);
    EXPECT_TRUE(alert->window().window().isVisible());

    // Watches the alert without owning it. After the local pointer is reset the alert must still
    // live while it is shown, and it must be gone once its answer has been delivered.
    std::weak_ptr<ZAMUserConsentAlert> kept = alert;
    alert.reset();
    // An assertion, because the next line dereferences the locked pointer.
    ASSERT_FALSE(kept.expired());
    kept.lock()->firstButtonAction();
    // The callback is checked 10 ms past the settle delay; a further second then shows that it
    // does not come again.
    advance(ZAMAlert::kSettleDelay + 10ms);
    EXPECT_EQ(calls, 1);
    advance(1s);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(kept.expired());
}

} // namespace
} // namespace presentation_test

namespace presentation_test {
namespace {

TEST_F(InfoPanelTest, TheProgramsIconAndInfoPlistTableAreResources)
{
    // The program's own services are used here instead of the fixture's, so the lookups go to the
    // shipped resources.
    const ZAMPresentationToolServices program;
    const auto icon = program.imageNamed(mainApplicationInformation()["CFBundleIconFile"]);
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->bitmap().size(), QSize(128, 128));
    // The fallback "none" marks a miss: the first key must give something else, and the unknown
    // key must give the fallback back.
    EXPECT_NE(program.localizedStringFromTable("NSHumanReadableCopyright", "InfoPlist", "none"), "none");
    EXPECT_EQ(program.localizedStringFromTable("NoSuchKey", "InfoPlist", "none"), "none");
}

} // namespace
} // namespace presentation_test
