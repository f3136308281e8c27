// The whiteboard window resized by its edges, and screen-sized windows as the X server has them.

#include "DesktopTest.h"

void DesktopTest::whiteboardWindowResizing()
{
    // The whiteboard window with squared paper, resized by each edge and a corner with the mouse: the
    // frame moves only along the dragged sides (here and at the X server), the screen shows the page,
    // its background and strokes drawn once at the new size with nothing left of the old one around
    // it, the page controls stay on the page, the frame is remembered, and a stroke lands under the
    // pointer.
    enterMode(2);
    auto& area = ZAMWBOperationAreaWindowController::sharedWindowController();
    QWidget* chooser = nullptr;
    ASSERT_TRUE(clickUntil(area.selectBGButton(), [&] {
        for (QWidget* widget : QApplication::allWidgets())
            if (widget->objectName() == "BGSelectWindow" && widget->isVisible())
                chooser = widget;
        return chooser != nullptr;
    })) << "the background chooser opens";
    auto* squared = chooser->findChild<QWidget*>(QStringLiteral("bgSelectButton4"));
    ASSERT_NE(squared, nullptr);
    EXPECT_TRUE(clickWidgetUntil(*squared, [&] { return editWindow().currentPage()->backgroundType() == 4; }))
        << "squared paper";
    pressKey(53);
    EXPECT_TRUE(waitUntil([&] { return !chooser->isVisible() && ZAMShieldWindow::windowShowCount() == 0; }))
        << "the chooser closes";

    platform::Window& window = editWindow().editWindow().window();
    const platform::Window& page = editWindow().canvasWindow().window();
    const auto edge = [&](std::uint64_t type) -> const ZAMResizeView& {
        for (const auto& each : editWindow().resizeEdges())
            if (each->type() == type)
                return *each;
        throw std::runtime_error("no such edge");
    };
    const auto rootRect = [&](const Rect& frame) {
        return QRect(rootPoint(Point(frame.minX(), frame.maxY())),
            QSize(static_cast<int>(std::lround(frame.width())), static_cast<int>(std::lround(frame.height()))));
    };
    // The share of points of the area (root coordinates) where the screen shows what the window draws now,
    // leaving out points where another window of ours above it draws, and the area `skip`.
    const auto shownShare = [&](const platform::Window& shown, const QRect& where, const QRect& skip) {
        const QImage screen = screenPicture();
        const auto grabOf = [](const platform::Window& each) { return each.widget()->grab().toImage(); };
        const QImage own = grabOf(shown);
        // Where the X server has the windows.
        const QPoint origin = xGeometry(nativeId(shown)).topLeft();
        std::vector<std::pair<QRect, QImage>> above;
        bool passed = false;
        for (platform::Window* each : platform::WindowSystem::shared().stackingBackToFront()) {
            if (passed && each->isVisible() && each->widget())
                above.emplace_back(xGeometry(nativeId(*each)), grabOf(*each));
            passed = passed || each == &shown;
        }
        int compared = 0;
        int same = 0;
        for (int y = where.top() + 2; y < where.bottom() - 1; y += 5)
            for (int x = where.left() + 2; x < where.right() - 1; x += 5) {
                const QPoint at(x, y);
                if (skip.contains(at))
                    continue;
                const bool covered = std::any_of(above.begin(), above.end(), [&](const auto& other) {
                    const QPoint local = (at - other.first.topLeft()) * other.second.devicePixelRatio();
                    return other.first.contains(at) && other.second.rect().contains(local) &&
                        other.second.pixelColor(local).alpha() > 0;
                });
                const QPoint local = (at - origin) * own.devicePixelRatio();
                if (covered || !own.rect().contains(local) || own.pixelColor(local).alpha() < 255)
                    continue;
                ++compared;
                same += nearly(own.pixelColor(local), screen.pixelColor(at)) ? 1 : 0;
            }
        return compared > 100 ? static_cast<double>(same) / compared : 0.0;
    };

    struct Drag {
        const char* name;
        std::uint64_t type;
        QPoint by; // root coordinates, y down
        QMargins moved; // how far each side moves (left, top, right, bottom; outwards positive)
    };
    const Drag drags[] = {
        {"right", ZAMResizeView::Right, QPoint(300, 0), QMargins(0, 0, 300, 0)},
        {"bottom", ZAMResizeView::Bottom, QPoint(0, 100), QMargins(0, 0, 0, 100)},
        {"left", ZAMResizeView::Left, QPoint(-200, 0), QMargins(200, 0, 0, 0)},
        {"top", ZAMResizeView::Top, QPoint(0, -80), QMargins(0, 80, 0, 0)},
        {"bottom-right", ZAMResizeView::BottomRight, QPoint(-250, -60), QMargins(0, 0, -250, -60)},
    };
    int row = 0;
    for (const Drag& drag : drags) {
        SCOPED_TRACE(drag.name);
        const Rect before = window.frame();
        const QRect xBefore = xGeometry(nativeId(window));
        ASSERT_EQ(xBefore, rootRect(before)) << "the X server has the window where we have it";
        const QPoint grip = rootRect(screenRect(edge(drag.type))).center();
        ASSERT_TRUE(waitUntil([&] { return pressGoesTo(grip, nativeId(window)); }))
            << "the edge takes the press, not " << windowNameAt(grip);
        this->drag(grip, grip + drag.by);
        const QRect wanted = xBefore.marginsAdded(drag.moved);
        QRect seen;
        EXPECT_TRUE(waitUntil([&] {
            seen = xGeometry(nativeId(window));
            return seen == wanted && rootRect(window.frame()) == wanted;
        })) << "wanted "
            << wanted.x() << "," << wanted.y() << " " << wanted.width() << "x" << wanted.height()
            << ", the X server has " << seen.x() << "," << seen.y() << " " << seen.width() << "x" << seen.height()
            << ", we have " << platform::stringFromRect(window.frame());
        EXPECT_EQ(ZAMPreferenceManager::sharedManager().whiteboardWindowRect(), window.frame()) << "remembered";

        // The page fills the contents area in proportion, centred: the same margin on either side (once the
        // window manager's last word on the frame has come).
        Rect contents;
        Rect canvas;
        EXPECT_TRUE(waitUntil([&] {
            contents = screenRect(editWindow().contentsView());
            canvas = page.frame();
            return contents.containsRect(canvas) &&
                std::abs((canvas.minX() - contents.minX()) - (contents.maxX() - canvas.maxX())) <= 1.0 &&
                std::abs((canvas.minY() - contents.minY()) - (contents.maxY() - canvas.maxY())) <= 1.0;
        })) << "the page "
            << platform::stringFromRect(canvas) << " in " << platform::stringFromRect(contents);
        EXPECT_TRUE(canvas.containsRect(screenRect(area.pageOperationView()))) << "the page controls on the page";
        // The screen shows the page as drawn now (one grid, the strokes at the new scale) and the grey
        // around it, where nothing of the page at its old size is left.
        const QRect pageOnScreen = rootRect(canvas);
        double pageShown = 0;
        double aroundShown = 0;
        EXPECT_TRUE(waitUntil([&] {
            pageShown = shownShare(page, pageOnScreen, QRect());
            aroundShown = shownShare(window, rootRect(contents), pageOnScreen.adjusted(-2, -2, 2, 2));
            return pageShown > 0.98 && aroundShown > 0.98;
        })) << "the page shows as drawn at "
            << pageShown << ", the area around it at " << aroundShown;
        keepScreen(std::string("resized-") + drag.name);

        // A stroke lands under the pointer.
        const int y = pageOnScreen.top() + pageOnScreen.height() * (2 + row++) / 10;
        const int fromX = pageOnScreen.left() + pageOnScreen.width() / 4;
        const int toX = pageOnScreen.left() + pageOnScreen.width() / 2;
        ASSERT_TRUE(waitUntil([&] { return pressGoesTo(QPoint(fromX, y), nativeId(page)); }))
            << "the page takes the stroke, not " << windowNameAt(QPoint(fromX, y));
        dragAlongRow(y, fromX, toX);
        QImage picture;
        EXPECT_TRUE(waitUntil([&] {
            picture = screenPicture();
            return darkPixelsAlong(picture, y, fromX + 12, toX - 12) > (toX - fromX - 24) / 4 - 2;
        })) << "dark pixels along the stroke: "
            << darkPixelsAlong(picture, y, fromX + 12, toX - 12);
    }
    expectStackingHolds("whiteboard window resized");
    keepScreen("resized-strokes");
    enterMode(1);
}

void DesktopTest::screenSizedWindowsOnTheServer()
{
    // The layer's windows are the screen: under openbox and xfwm4, which would take such a window for a
    // full-screen one and lift it above the tool bar, each stands a column wider on the X server (off
    // the screen's right edge, where no screen lies); without a window manager exactly as its frame says.
    const bool widened = desktopName() != "none";
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    int screenSized = 0;
    for (const auto& window : platform::WindowSystem::shared().orderedWindows()) {
        if (!window->isVisible() || window->isFullScreen() || window->bypassesWindowManager() ||
            rootRect(window->frame()) != screen)
            continue;
        ++screenSized;
        const QRect shown = xGeometry(nativeId(*window));
        EXPECT_EQ(shown.size(), QSize(screen.width() + (widened ? 1 : 0), screen.height()))
            << window->className() << " at the X server";
        EXPECT_EQ(shown.topLeft(), screen.topLeft()) << window->className() << " at the X server";
    }
    EXPECT_GT(screenSized, 0) << "no managed window of the screen's size";
}
