// The program as it starts, its controls at their first places in each mode, and a stroke with clicks around it.

#include "DesktopTest.h"

void DesktopTest::startState()
{
    const auto& toolbarWindow = toolBar().window();
    ASSERT_TRUE(waitUntil([&] {
        return toolbarWindow && toolbarWindow->isVisible() && toolbarWindow->widget()->windowHandle()->isExposed() &&
            editWindow().canvasWindow().window().isVisible();
    }));
    const Rect page = editWindow().canvasWindow().frame();
    auto& area = ZAMWBOperationAreaWindowController::sharedWindowController();
    // The white page, the title strip along the top and the tool bar show.
    EXPECT_TRUE(waitUntil([&] {
        return colourAt(screenPicture(), Point(page.midX(), page.midY())) == QColor(Qt::white);
    })) << "the page";
    expectToolBarOnTop("start");
    const Rect label = screenRect(area.pageNumberView());
    EXPECT_TRUE(waitUntil([&] {
        const QImage picture = screenPicture();
        int dark = 0;
        for (double x = label.minX(); x < label.maxX(); x += 1)
            for (double y = label.minY(); y < label.maxY(); y += 1)
                dark += colourAt(picture, Point(x, y)).lightness() < 80 ? 1 : 0;
        return dark > 20;
    })) << "the page label";
    expectOnTopAt(
        ZAMDocumentTitleBarWindowController::sharedWindowController().window(), Point(200, page.maxY() - 13), "start");
    expectStackingHolds("start");
    keepScreen("start");
}

void DesktopTest::defaultPlaces()
{
    // At their first places the tool bar, the title strip, the page list and the page controls stand
    // on the screen (the whiteboard window in window mode) clear of each other, in full screen, in the
    // whiteboard window and back in full screen; in annotation the wider bar stays centred.
    using frame_checks::expectInsideAndClearOfEachOther;
    auto& area = ZAMWBOperationAreaWindowController::sharedWindowController();
    const Rect screen = platform::ScreenProvider::shared().screens().front().frame;
    const platform::Window& strip = ZAMDocumentTitleBarWindowController::sharedWindowController().window();
    const auto bar = [] { return toolBar().window()->frame(); };
    const auto list = [] { return editWindow().pageListWindowController()->window(); };
    const auto listShown = [&] { return list() && list()->isVisible(); };
    // The screen shows the tool bar and the page list as they draw themselves.
    const auto barAndListDrawn = [&] {
        return shownOnScreen(*toolBar().window()->widget()) && shownOnScreen(*list()->widget());
    };
    const auto controls = [&] {
        return frame_checks::NamedFrames {{"tool bar", bar()}, {"page list", list()->frame()},
            {"page controls", screenRect(area.pageOperationView())},
            {"page list button", screenRect(area.pagelistOperationView())}};
    };
    const auto withStrip = [&] {
        frame_checks::NamedFrames frames = controls();
        frames.emplace_back("title strip", strip.frame());
        return frames;
    };
    ASSERT_TRUE(clickUntil(area.pageListOpenButton(), listShown)) << "the page list opens";
    EXPECT_EQ(bar().midX(), screen.midX());
    expectInsideAndClearOfEachOther(withStrip(), screen);
    // The full-screen page is the screen, its window's top the screen's top where the X server has
    // it too (a window manager keeping the tops of windows on the screen has nothing to move).
    const platform::PenAwareNode& page = editWindow().editWindow().contentView();
    EXPECT_EQ(screenRect(page), screen);
    EXPECT_EQ(platform::x11::windowOrigin(platform::QtWindowSystem::nativeWindowId(editWindow().editWindow().window())),
        std::make_pair(0, 0));
    EXPECT_TRUE(waitUntil(barAndListDrawn)) << "the tool bar and the page list show drawn in full screen";
    keepScreen("default-full-screen");

    ASSERT_TRUE(clickUntil(*editWindow().whiteboardWindowButtonControl(), [] {
        return QuillanApplicationClass::currentZAMMode() == 2;
    })) << "the whiteboard window";
    ASSERT_TRUE(waitUntil(listShown)) << "the page list in the window";
    const Rect window = editWindow().editWindow().frame();
    EXPECT_TRUE(screen.containsRect(window));
    // The bar follows the window once it has settled.
    EXPECT_TRUE(waitUntil([&] { return window.containsRect(bar()); }))
        << "the tool bar " << platform::stringFromRect(bar()) << " outside the window "
        << platform::stringFromRect(window);
    expectInsideAndClearOfEachOther(controls(), window);
    // The window's one-drawer notice comes up once the window has settled: answered first.
    answerAlert("window-mode-notice");
    EXPECT_TRUE(waitUntil(barAndListDrawn)) << "the tool bar and the page list show drawn in the window";
    keepScreen("default-window-mode");

    toolBar().whiteboardFullscreen(nullptr);
    ASSERT_TRUE(waitUntil([] { return QuillanApplicationClass::currentZAMMode() == 1; }));
    ASSERT_TRUE(waitUntil(listShown)) << "the page list back in full screen";
    expectInsideAndClearOfEachOther(withStrip(), screen);

    QuillanApplicationClass::switchZAMMode(0, nullptr);
    ASSERT_TRUE(waitUntil([] { return QuillanApplicationClass::currentZAMMode() == 0; }));
    EXPECT_TRUE(waitUntil([&] { return bar().midX() == screen.midX(); }))
        << "the annotation bar centred: " << platform::stringFromRect(bar());
    EXPECT_TRUE(screen.containsRect(bar()));
    EXPECT_TRUE(waitUntil([] { return shownOnScreen(*toolBar().window()->widget()); }))
        << "the annotation bar shows drawn";
    keepScreen("default-annotation");

    QuillanApplicationClass::switchZAMMode(1, nullptr);
    ASSERT_TRUE(waitUntil([] { return QuillanApplicationClass::currentZAMMode() == 1; }));
    // The page list, open again with the whiteboard, is closed, as the next steps expect.
    ASSERT_TRUE(waitUntil(listShown)) << "the page list back with the whiteboard";
    EXPECT_TRUE(clickUntil(area.pageListCloseButton(), [&] { return !listShown(); })) << "the page list closes";
    expectToolBarOnTop("default places");
}

void DesktopTest::strokeAndClicks()
{
    const Rect page = editWindow().canvasWindow().frame();
    const QPoint from = rootPoint(Point(page.minX() + 300, page.midY()));
    m_strokeRow = from.y();
    dragAlongRow(m_strokeRow, from.x(), from.x() + 400);
    QImage picture;
    EXPECT_TRUE(waitUntil([&] {
        picture = screenPicture();
        return darkPixelsAlong(picture, m_strokeRow, from.x() + 20, from.x() + 380) > 80;
    })) << "dark pixels along the stroke: "
        << darkPixelsAlong(picture, m_strokeRow, from.x() + 20, from.x() + 380);
    keepScreen("stroke");

    // Clicks on the page and on the tool bar's colours leave the tool bar above the page.
    GraphicCanvasView& canvas = *editWindow().graphicCanvasView();
    EXPECT_TRUE(clickOn(canvas, [&] { return rootPoint(Point(page.midX(), page.minY() + 200)); }))
        << "a click on the page";
    ZAMButton& red = *toolBar().button(ZAMToolBarLayout::kColorButton2);
    EXPECT_TRUE(clickUntil(red, [&] { return red.state() == 1; })) << "the second colour";
    ZAMButton& black = *toolBar().button(ZAMToolBarLayout::kColorButton1);
    EXPECT_TRUE(clickUntil(black, [&] { return black.state() == 1; })) << "the first colour";
    EXPECT_TRUE(clickOn(canvas, [&] { return rootPoint(Point(page.midX() + 200, page.minY() + 250)); }))
        << "a click on the page";
    expectToolBarOnTop("clicks");
    expectStackingHolds("clicks");
}
