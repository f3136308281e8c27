// The object menu beside a selected stroke, the page list and the background chooser.

#include "DesktopTest.h"

void DesktopTest::objectMenu()
{
    // A short stroke in the free upper part of the page, picked by the selection tool: its menu handle
    // opens the object menu, which stands clear of the stroke and the tool bar.
    const auto document = ZAMDocumentController::sharedDocumentController()->whiteboardDocument();
    ASSERT_NE(document, nullptr);
    const auto page = document->pageAtIndex(document->currentPageIndex());
    ASSERT_NE(page, nullptr);
    // Another colour, so that the stroke is an object of its own.
    ZAMButton& red = *toolBar().button(ZAMToolBarLayout::kColorButton2);
    ASSERT_TRUE(clickUntil(red, [&] { return red.state() == 1; })) << "the second colour";
    const std::size_t before = page->graphics().size();
    const int row = 250;
    dragAlongRow(row, 1100, 1300);
    ASSERT_TRUE(waitUntil([&] { return page->graphics().size() > before; })) << "the short stroke";
    const std::shared_ptr<ZAMGraphic> stroke = page->graphics().back();
    ZAMButton& selection = *toolBar().button(ZAMToolBarLayout::kSelectionButton);
    ASSERT_TRUE(clickUntil(selection, [&] { return selection.state() == 1; })) << "the selection tool";
    GraphicCanvasView& view = *editWindow().graphicCanvasView();
    ASSERT_TRUE(clickUntil(
        view, [&] { return QPoint(1200, row); }, [&] { return stroke->isSelected(); }))
        << "the stroke is selected";
    ZAMGraphic::HandlePoints handles;
    stroke->transformHandlePoint(handles);
    const Point handle = view.convertPointToScreen(handles[10]);
    auto* menu = dynamic_cast<ZAMGraphicMenuWindowController*>(ZAMGraphicMenuControlling::sharedController());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(clickUntil(
        view, [&] { return rootPoint(handle); }, [&] { return menu->window().window().isVisible(); }))
        << "the object menu opens";
    const Rect shown = menu->window().frame();
    const Rect canvas = editWindow().canvasWindow().frame();
    EXPECT_FALSE(shown.intersectsRect(view.convertRectToScreen(stroke->bounds()))) << "the menu covers the stroke";
    EXPECT_FALSE(shown.intersectsRect(toolBar().window()->frame())) << "the menu covers the tool bar";
    EXPECT_TRUE(canvas.containsRect(shown));
    EXPECT_TRUE(waitUntil([&] { return shownOnScreen(*menu->window().window().widget()); }))
        << "the object menu shows drawn";
    keepScreen("object-menu");
    menu->close();
    // Nothing selected and the pen again, as the next steps expect.
    EXPECT_TRUE(clickUntil(
        view, [&] { return rootPoint(Point(canvas.minX() + 200, canvas.minY() + 200)); },
        [&] { return !stroke->isSelected(); }))
        << "the selection ends";
    ZAMButton& black = *toolBar().button(ZAMToolBarLayout::kColorButton1);
    EXPECT_TRUE(clickUntil(black, [&] { return black.state() == 1; })) << "the first colour";
}

void DesktopTest::pageListAndChooser()
{
    auto& area = ZAMWBOperationAreaWindowController::sharedWindowController();
    // The tool bar is moved up, off the page controls below it.
    platform::Window& bar = *toolBar().window();
    bar.setFrameOrigin(Point(bar.frame().minX(), bar.frame().minY() + 150));
    const QPoint moved = rootRect(bar.frame()).topLeft();
    EXPECT_TRUE(waitUntil([&] {
        const auto origin = platform::x11::windowOrigin(nativeId(bar));
        return origin && QPoint(origin->first, origin->second) == moved;
    })) << "the X server has the tool bar moved up";
    std::shared_ptr<platform::Window> list;
    ASSERT_TRUE(clickUntil(area.pageListOpenButton(), [&] {
        list = frontWindowOfClass("ZAMPageListWindow");
        return list != nullptr;
    })) << "the page list opens";
    expectStackingHolds("page list");
    keepScreen("page-list");
    // The tool bar stays above it after a click on the list.
    EXPECT_TRUE(clickUntil([&] { return rootPoint(Point(list->frame().midX(), list->frame().maxY() - 60)); },
        [] { return true; }, nativeId(*list), "the page list"))
        << "a click on the page list";
    expectToolBarOnTop("page list click");
    expectStackingHolds("page list click");
    EXPECT_TRUE(clickUntil(area.pageListCloseButton(), [&] { return !list->isVisible(); })) << "the page list closes";

    // The background chooser, a window of ours above its shield: a click on the black background
    // chooses it.
    QWidget* chooser = nullptr;
    const auto openChooser = [&] {
        chooser = nullptr;
        return clickUntil(area.selectBGButton(), [&] {
            for (QWidget* widget : QApplication::allWidgets())
                if (widget->objectName() == "BGSelectWindow" && widget->isVisible())
                    chooser = widget;
            return chooser != nullptr;
        });
    };
    ASSERT_TRUE(openChooser()) << "the background chooser opens";
    const auto chooserWindow =
        static_cast<platform::QtWindowSystem&>(platform::WindowSystem::shared()).windowForWidget(chooser->window());
    ASSERT_NE(chooserWindow, nullptr) << "the chooser is a window of ours";
    EXPECT_EQ(chooserWindow->level(), 103);
    expectStackingHolds("background chooser");
    expectOnTopAt(
        *chooserWindow, Point(chooserWindow->frame().minX() + 6, chooserWindow->frame().midY()), "background chooser");
    keepScreen("background-chooser");
    auto* black = chooser->findChild<QWidget*>(QStringLiteral("bgSelectButton2"));
    ASSERT_NE(black, nullptr);
    const Rect page = editWindow().canvasWindow().frame();
    const auto pageGray = [&] {
        return qGray(colourAt(screenPicture(), Point(page.minX() + 100, page.midY() + 100)).rgb());
    };
    EXPECT_TRUE(clickWidgetUntil(*black, [&] { return pageGray() < 60; })) << "the page turns black";
    keepScreen("black-page");
    auto* white = chooser->findChild<QWidget*>(QStringLiteral("bgSelectButton1"));
    ASSERT_NE(white, nullptr);
    // A choice made right after another one is taken from its one click; a click not taken is told with what
    // the program showed.
    const bool whitePage = clickWidgetUntil(*white, [&] { return editWindow().currentPage()->backgroundType() == 1; });
    if (!whitePage)
        keepScreen("white-choice-missed");
    EXPECT_TRUE(whitePage) << "the page turns white from the click on the white choice: background type "
                           << editWindow().currentPage()->backgroundType() << ", white "
                           << (white->isVisible() ? "shown" : "hidden") << (white->isEnabled() ? "" : " disabled")
                           << ", chooser " << (chooser->isVisible() ? "shown" : "hidden") << ", keys on "
                           << focusName();
    // Escape closes it with its shield, and so does a click outside it.
    const auto closed = [&] { return !chooser->isVisible() && ZAMShieldWindow::windowShowCount() == 0; };
    EXPECT_TRUE(waitUntil([&] { return hasKeyboardFocus(chooser->window()); }))
        << "the chooser takes the keys, not " << focusName();
    pressKey(53);
    EXPECT_TRUE(waitUntil(closed)) << "Escape closes the chooser";
    ASSERT_TRUE(openChooser()) << "the background chooser opens again";
    EXPECT_TRUE(clickUntil([&] { return rootPoint(Point(page.minX() + 100, page.maxY() - 100)); }, closed))
        << "a click outside closes the chooser";
    expectStackingHolds("background chooser closed");
}
