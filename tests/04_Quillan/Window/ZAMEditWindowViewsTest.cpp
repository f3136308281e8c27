// The frame views, the title-bar window, the operation area's page controls and the web window's
// progress.

#include "04_Quillan/Document/PageLabelPixels.h"
#include "EditWindowTestSupport.h"

#include "04_Quillan/Window/ZAMEditWindowViews.h"
#include "04_Quillan/Window/ZAMWebWindow.h"

#include <QImage>

#include <map>

namespace editwindow_test {
namespace {

// A borderless window at the frame, shown, with a view of the kind filling it.
template <class View, class... Arguments>
std::unique_ptr<View> viewFilling(ZAMBorderlessWindow& window, Arguments... arguments)
{
    // The view starts at the content view's origin, not at the window's position on the screen,
    // and takes only the size from the frame.
    auto view = std::make_unique<View>(Rect(Point(), window.frame().size), arguments...);
    // addSubview gets a reference while the returned pointer owns the view, so the caller must
    // hold on to the result for as long as the view is used. Declared after the window, it is also
    // destroyed before it.
    window.contentView().addSubview(*view);
    return view;
}

TEST_F(EditWindowTest, ATitleStripDragStopsAtTheVisibleTopAndFollowsAgainAtOnce)
{
    ZAMBorderlessWindow window(Rect(100, 800, 300, 200), 0);
    window.window().orderFront();
    auto strip = viewFilling<ZAMTitlebarView>(window);
    ZAMVirtualHIDMouse& mover = pen(0x1000);

    // The pen methods are called directly with screen points. Pressing makes the strip the pen's
    // tracking target, and releasing must clear it again.
    strip->penLeftDown(mover, Point(150, 900), 0);
    EXPECT_EQ(mover.trackingTarget(), strip.get());
    // Moving up by 100 would put the origin at y 900 and the top at 1100. The window is held at
    // 880, so that its top stays at 1080.
    strip->penLeftDrag(mover, Point(150, 1000), 0);
    EXPECT_EQ(window.frame().origin, Point(100, 880)); // top held at 1080
    // The offset is measured from the press at (150, 900), not from the held position: 20 right
    // and 60 up from the original origin (100, 800) gives (120, 860). Adding each step to the
    // clamped frame would give 840 instead.
    strip->penLeftDrag(mover, Point(170, 960), 0);
    // The pen came down 40 points from where it went: the window follows at once.
    EXPECT_EQ(window.frame().origin, Point(120, 860));
    strip->penLeftUp(mover, Point(170, 960), 0);
    EXPECT_EQ(mover.trackingTarget(), nullptr);
}

TEST_F(EditWindowTest, ResizeEdgesMoveOnlyTheDraggedSidesWithinTheSizeLimits)
{
    struct Case {
        const char* name;
        std::uint64_t type;
        Rect start;
        Point to;
        Rect expected;
    };
    // Pressed at (300, 250); sizes from 200 x 100, or (for the low window) from 800 x 538.
    const Rect window(100, 100, 400, 300);
    const Rect low(100, 100, 800, 500);
    // The y axis points up, so a bottom edge changes both the origin and the height. In the first
    // case the pen moves by (-500, +650); width and height stop at 200 and 100, and the top stays
    // at 400, which puts the origin at y 300. In the last case the height would be 510, is raised
    // to 538, and the fixed top of 600 gives y 62.
    const Case cases[] = {
        {"bottom-right inward past the minimum", ZAMResizeView::BottomRight, window, Point(-200, 900),
            Rect(100, 300, 200, 100)},
        {"bottom-right outward", ZAMResizeView::BottomRight, window, Point(350, 200), Rect(100, 50, 450, 350)},
        {"left", ZAMResizeView::Left, window, Point(250, 0), Rect(50, 100, 450, 300)},
        {"bottom", ZAMResizeView::Bottom, window, Point(0, 300), Rect(100, 150, 400, 250)},
        {"top to the visible top", ZAMResizeView::Top, window, Point(0, 5000), Rect(100, 100, 400, 980)},
        {"right", ZAMResizeView::Right, window, Point(0, 250), Rect(100, 100, 200, 300)},
        // A window lower than its minimum keeps its height and its top when only its width changes,
        // and its width when only its height changes.
        {"right of a low window", ZAMResizeView::Right, low, Point(600, 250), Rect(100, 100, 1100, 500)},
        {"left of a low window", ZAMResizeView::Left, low, Point(0, 250), Rect(-200, 100, 1100, 500)},
        {"top of a low window", ZAMResizeView::Top, low, Point(300, 310), Rect(100, 100, 800, 560)},
        {"bottom of a low window", ZAMResizeView::Bottom, low, Point(300, 200), Rect(100, 50, 800, 550)},
        {"bottom-right of a low window", ZAMResizeView::BottomRight, low, Point(400, 240), Rect(100, 62, 900, 538)},
    };
    for (const Case& c : cases) {
        // Window and edge are built anew for each case, so no frame carries over from the one
        // before.
        ZAMBorderlessWindow shown(c.start, 0);
        shown.window().orderFront();
        // The edge view has the same small rectangle for every type. The type alone decides which
        // sides move, since the pen methods are called without any hit testing.
        ZAMResizeView edge(Rect(0, 0, 16, 16), c.type);
        shown.contentView().addSubview(edge);
        // The starting frame selects the minimum: the low window is 500 high against a minimum of
        // 538, so it begins below its own limit.
        edge.setSizeLimits(c.start == low ? Size(800, 538) : Size(200, 100), Size(1920, 1080));
        ZAMVirtualHIDMouse& mover = pen(0x1000);
        edge.penLeftDown(mover, Point(300, 250), 0);
        edge.penLeftDrag(mover, c.to, 0);
        edge.penLeftUp(mover, c.to, 0);
        EXPECT_EQ(shown.frame(), c.expected) << c.name;
    }
}

TEST_F(EditWindowTest, TheTitleBarWindowIsTheTopStripOfTheTargetFrame)
{
    // A target frame away from the origin shows that the strip uses the frame's position as well
    // as its size: the top is 200 + 800 = 1000, less the strip's 26 gives 974.
    ZAMScreenManager::sharedManager().setFrame(Rect(1920, 200, 1280, 800));
    strip().updateTitlebarSize();
    EXPECT_EQ(strip().window().frame(), Rect(1920, 974, 1280, 26));

    // Full-screen whiteboard: the strip at the top of the screen, the whiteboard-window button at
    // its right end.
    ZAMScreenManager::sharedManager().setFrame(Rect(0, 0, 1920, 1080));
    ZAMEditWindowController& edit = open();
    EXPECT_TRUE(strip().window().isVisible());
    EXPECT_EQ(strip().window().frame(), Rect(0, 1054, 1920, 26));
    EXPECT_EQ(edit.whiteboardWindowButtonControl()->frame(), Rect(1920 - 50, 3, 32, 20));
}

TEST_F(EditWindowTest, PageButtonsFollowThePositionAndTheCount)
{
    open();
    struct Case {
        std::uint64_t count;
        std::uint64_t current;
        bool previous;
        bool next;
        bool newPage;
    };
    // Previous needs a page before the current one and next needs one after it, so a single page
    // disables both. New page depends on the count alone and is off at 999. That case must stay
    // last, because the picture check after the loop needs the button still disabled.
    const Case cases[] = {
        {3, 0, false, true, true},
        {3, 2, true, false, true},
        {1, 0, false, false, true},
        {999, 500, true, true, false},
    };
    for (const Case& c : cases) {
        pages(c.count, c.current);
        // The label counts from one while the indexes count from zero: index 500 of 999 reads "501
        // / 999".
        const std::string name = std::to_string(c.current + 1) + " of " + std::to_string(c.count);
        EXPECT_EQ(area().pagePrevButton().cell().enabled, c.previous) << name;
        EXPECT_EQ(area().pageNextButton().cell().enabled, c.next) << name;
        EXPECT_EQ(area().newPageButton().cell().enabled, c.newPage) << name;
        EXPECT_EQ(area().pageNumberView().attributedStringValue().string(),
            std::to_string(c.current + 1) + " / " + std::to_string(c.count))
            << name;
    }
    // The disabled new-page button shows its disabled picture.
    const QImage disabled = area().newPageButton().picture();
    // The expected picture is brought to the size and pixel format of the one shown, so that the
    // same coordinates and colour depth are compared.
    const QImage expected = pageControlPicture("WB_NewPage_Disable.png")
                                .bitmap()
                                .scaled(disabled.size())
                                .convertToFormat(disabled.format());
    EXPECT_EQ(disabled.pixelColor(20, 20), expected.pixelColor(20, 20));
}

// The page label as the operation area shows it over the page: over a white page and over a black one.
TEST_F(EditWindowTest, ThePageLabelOnScreenReadsOnWhiteAndBlackPages)
{
    open();
    pages(2, 0);
    ZAMPageNumberView& label = area().pageNumberView();
    ASSERT_EQ(label.attributedStringValue().string(), "1 / 2");
    std::map<QRgb, QImage> shown;
    for (const QRgb page : {qRgb(255, 255, 255), qRgb(0, 0, 0)}) {
        QImage picture(label.size(), QImage::Format_RGB32);
        picture.fill(page);
        // Empty render flags leave out the widget's window background, which the default flags
        // would draw. The fill made just before therefore stays visible behind the label, as a
        // page would.
        label.render(&picture, QPoint(), QRegion(), QWidget::RenderFlags());
        shown[page] = picture;
    }
    page_label_test::expectLegibleOnWhiteAndBlack(shown[qRgb(255, 255, 255)], shown[qRgb(0, 0, 0)], "on screen");
}

TEST_F(EditWindowTest, WithoutAWhiteboardDocumentOnlyTheNewPageButtonIsEnabled)
{
    ZAMWBOperationAreaWindowController::Actions actions;
    // Only this action is filled in, and it reports that there is no document. Both updates are
    // then called explicitly: turning pages needs a document, but the new-page button has to stay
    // enabled without one.
    actions.whiteboardDocument = [] { return nullptr; };
    area().setActions(actions);
    area().updateNewPageButton();
    area().updatePageNextPrevButton();
    EXPECT_TRUE(area().newPageButton().cell().enabled);
    EXPECT_FALSE(area().pagePrevButton().cell().enabled);
    EXPECT_FALSE(area().pageNextButton().cell().enabled);
    EXPECT_TRUE(area().windowObject().isNoCapture());
    EXPECT_EQ(area().window().level(), 26);
}

// A web view whose loads the test reports.
class ScriptedWebView final : public ZAMWebView {
public:
    QWidget& widget() override { return m_widget; }
    void setDelegate(ZAMWebViewDelegate* delegate) override { this->delegate = delegate; }
    // Only stores the address. Nothing is loaded and the delegate hears nothing, so every load
    // event comes from the test.
    void loadURL(const std::string& url) override { m_url = url; }
    std::string mainFrameURL() const override { return m_url; }
    void setScrollingEnabled(bool enabled) override { scrolling = enabled; }

    ZAMWebViewDelegate* delegate = nullptr;
    bool scrolling = false;

private:
    QWidget m_widget;
    std::string m_url;
};

class WebWindowTest : public EditWindowTest {
protected:
    void SetUp() override
    {
        EditWindowTest::SetUp();
        // The maker is set on the class, not on one window, and it captures this fixture. It has
        // to be in place before a test constructs a ZAMWebWindow.
        ZAMWebWindow::setWebViewMaker([this] {
            auto view = std::make_unique<ScriptedWebView>();
            // Keeps a plain pointer before ownership passes to the caller. It refers to the view
            // made last and is valid only while that view's owner keeps it.
            webView = view.get();
            return view;
        });
    }
    void TearDown() override
    {
        // Removes the maker while the fixture it captured still exists, so no later window can
        // call into a destroyed test.
        ZAMWebWindow::setWebViewMaker(nullptr);
        EditWindowTest::TearDown();
    }
    ScriptedWebView* webView = nullptr;
};

TEST_F(WebWindowTest, TheProgressIsTheShareOfFinishedAndFailedResources)
{
    ZAMWebWindow web(Rect(100, 100, 400, 300));
    web.setUrl("https://example.invalid/");
    ZAMWebViewDelegate& loads = *webView->delegate;
    loads.didStartProvisionalLoad();
    ASSERT_NE(web.progressWindow(), nullptr);
    // Eight requests are announced, with identifiers counting up from 0, and each is then reported
    // as sent. Together they form the denominator of the progress.
    for (int request = 0; request < 8; ++request) {
        EXPECT_EQ(loads.identifierForInitialRequest(), request);
        loads.willSendRequest();
    }
    loads.didFailLoadingResource();
    loads.didFailLoadingResource();
    for (int finished = 0; finished < 3; ++finished)
        loads.didFinishLoadingResource();
    // Two failures and three finished resources out of eight requests give 5 / 8 = 0.625. Failed
    // ones count as done, otherwise the value would be 0.375.
    EXPECT_DOUBLE_EQ(web.progressWindow()->progressValue(), 0.625);
    // Three requests are still open here, yet the end of the main load removes the progress
    // window: it does not wait for the share to reach 1.
    loads.didFinishLoad();
    EXPECT_EQ(web.progressWindow(), nullptr);

    // A main frame that fails before any request: the cover goes without a value.
    loads.didStartProvisionalLoad();
    // A new load starts its counts again, so the 0.625 from before is gone. With no requests yet,
    // the value must be 0 rather than the result of dividing zero by zero.
    EXPECT_DOUBLE_EQ(web.progressWindow()->progressValue(), 0.0);
    loads.didFailProvisionalLoad();
    EXPECT_EQ(web.progressWindow(), nullptr);
}

TEST_F(WebWindowTest, EditableModeGrowsAStripOnTopAndGivesTheFrameBack)
{
    ZAMWebWindow web(Rect(100, 100, 400, 300));
    // The origin stays and the height grows by 60, from 300 to 360. The title bar fills the added
    // strip, starting at y 300 within the window.
    web.setEditableMode(true);
    EXPECT_EQ(web.window().frame(), Rect(100, 100, 400, 360));
    EXPECT_TRUE(web.canBecomeKeyWindow());
    EXPECT_TRUE(webView->scrolling);
    ASSERT_NE(web.titleBar(), nullptr);
    EXPECT_EQ(web.titleBar()->frame(), Rect(0, 300, 400, 60));
    // Turning the mode on twice must not add a second strip, which would make the height 420, nor
    // lose the original height that is given back below.
    web.setEditableMode(true);
    EXPECT_EQ(web.window().frame(), Rect(100, 100, 400, 360));
    web.setEditableMode(false);
    EXPECT_EQ(web.window().frame(), Rect(100, 100, 400, 300));
    EXPECT_FALSE(web.canBecomeKeyWindow());
    EXPECT_EQ(web.titleBar(), nullptr);
}

} // namespace
} // namespace editwindow_test
