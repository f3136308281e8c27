// Windows without a compositing manager: what their shapes let show and take, and the annotation's hold
// on the pointer.

#include "DesktopTest.h"

OtherXClient& DesktopTest::otherClient()
{
    if (!m_otherClient)
        m_otherClient = std::make_unique<OtherXClient>();
    return *m_otherClient;
}

void DesktopTest::expectShowsOnlyWhatItDraws(const platform::Window& window, const std::string& name)
{
    // At points along the window's edges (its corners and bands) and its middle, where no other window
    // of ours lies above it: where the window draws nothing the X server's bounding shape leaves the
    // point out and the screen shows the desktop's colour there, never black; where it draws, its
    // bounding and input shapes hold the point, presses there go to the window and the screen shows
    // what it draws.
    QWidget* widget = window.widget();
    ASSERT_NE(widget, nullptr) << name;
    OtherXClient& other = otherClient();
    const std::uint32_t id = nativeId(window);
    const auto in = [](const std::vector<std::uint32_t>& chain, std::uint32_t each) {
        return std::find(chain.begin(), chain.end(), each) != chain.end();
    };
    std::string failures;
    const bool shown = waitUntil([&] {
        failures.clear();
        const QImage own = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage screen = screenPicture();
        const QRegion bounding = other.boundingShape(id);
        const QRegion input = other.inputShape(id);
        const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
        const int w = own.width();
        const int h = own.height();
        std::vector<QPoint> points;
        for (const int x : {1, 2, w / 2, w - 3, w - 2})
            for (const int y : {1, 2, h / 2, h - 3, h - 2})
                points.emplace_back(x, y);
        for (const QPoint& at : points) {
            const QPoint root = origin + at;
            const std::vector<std::uint32_t> chain = platform::x11::windowsAt(root.x(), root.y());
            const auto& all = platform::WindowSystem::shared().windows();
            if (std::any_of(all.begin(), all.end(),
                    [&](const auto& each) { return each.get() != &window && in(chain, nativeId(*each)); }))
                continue;
            const QColor drawn = own.pixelColor(at);
            const QColor seen = screen.pixelColor(root);
            std::ostringstream point;
            point << " (" << at.x() << "," << at.y() << ": drew " << drawn.name(QColor::HexArgb).toStdString()
                  << ", shows " << seen.name().toStdString() << ")";
            if (drawn.alpha() == 0) {
                if (bounding.contains(at) || in(chain, id) || !nearly(seen, QColor(kDesktopColour), 24))
                    failures += " clear but shown" + point.str();
            } else if (drawn.alpha() == 255) {
                if (!bounding.contains(at) || !input.contains(at) || !in(chain, id) || !nearly(seen, drawn, 24))
                    failures += " drawn but not shown" + point.str();
            }
        }
        return failures.empty();
    });
    EXPECT_TRUE(shown) << name << ":" << failures;
    keepScreen("only-drawn-" + name);
}

void DesktopTest::onlyDrawnPixelsShow()
{
    if (desktopComposites())
        GTEST_SKIP() << "a compositing manager shows clear windows whole";
    // The bare desktop in a colour of its own: what a clear part of our windows must show.
    ASSERT_TRUE(otherClient().isConnected());
    otherClient().setDesktopColour(QColor(kDesktopColour));

    // The whiteboard window: its resize bands show (a frame) and take presses.
    enterMode(2);
    expectShowsOnlyWhatItDraws(editWindow().editWindow().window(), "whiteboard-window");
    for (const auto& edge : editWindow().resizeEdges())
        if (edge->type() != ZAMResizeView::Bottom && edge->type() != ZAMResizeView::BottomRight) {
            const QPoint middle = edge->mapToGlobal(edge->rect().center());
            EXPECT_TRUE(pressGoesTo(middle, nativeId(editWindow().editWindow().window())))
                << "the band " << edge->type() << " takes presses at " << middle.x() << "," << middle.y();
        }

    // Over the bare desktop in annotation: the mode's notice, the tool bar, the tool box, the mode
    // menu and the text format bar.
    enterMode(0);
    ZAMNotificationWindowController& notice = ZAMNotificationWindowController::sharedController();
    notice.stopAutoCloseTimer();
    notice.showWindow();
    notice.stopAutoCloseTimer();
    expectShowsOnlyWhatItDraws(notice.window().window(), "mode-notice");
    notice.autoClose();
    expectShowsOnlyWhatItDraws(*toolBar().window(), "tool-bar");
    openToolBox();
    expectShowsOnlyWhatItDraws(*toolBar().toolBoxPanelController()->window(), "tool-box");
    toolBar().closeZAMSubPanel();
    ZAMButton& mode = *toolBar().button(ZAMToolBarLayout::kModeButton);
    ZAMModeMenuWindowController* menu = nullptr;
    ASSERT_TRUE(clickUntil(mode, [&] {
        menu = ZAMModeMenuWindowController::existingSharedController();
        return menu && menu->window().window().isVisible();
    })) << "the mode menu opens";
    expectShowsOnlyWhatItDraws(menu->window().window(), "mode-menu");
    menu->close();
    ZAMButton& textButton = *toolBar().button(ZAMToolBarLayout::kTextButton);
    GraphicCanvasView& canvas = *editWindow().graphicCanvasView();
    ZAMTextEditWindowController& textTool = ZAMTextEditWindowController::sharedWindowController();
    ASSERT_TRUE(clickUntil(textButton, [&] { return textButton.state() == 1; })) << "the text tool";
    ASSERT_TRUE(clickUntil([] { return QPoint(400, 500); }, [&] { return canvas.isEditingText(); })) << "a text starts";
    ASSERT_TRUE(waitUntil([&] { return textTool.window().isVisible(); })) << "the text format bar";
    expectShowsOnlyWhatItDraws(textTool.window(), "text-format-bar");
    EXPECT_TRUE(clickWidgetUntil(textTool.finishButton(), [&] { return !canvas.isEditingText(); })) << "Finish";
    ZAMButton& black = *toolBar().button(ZAMToolBarLayout::kColorButton1);
    EXPECT_TRUE(clickUntil(black, [&] { return black.state() == 1; })) << "the pen again";
}

void DesktopTest::pointerHoldComesBack()
{
    if (desktopComposites())
        GTEST_SKIP() << "with a compositing manager the annotation holds no pointer";
    // In annotation the layer holds the pointer (another program's grab is refused), after a text, a
    // menu, an alert and a mode change too; in mouse mode it holds nothing.
    enterMode(0);
    const auto held = [&](const std::string& after) {
        EXPECT_TRUE(waitUntil([&] { return otherClient().grabPointerAnswer() == OtherXClient::kAlreadyGrabbed; }))
            << "the annotation holds the pointer after " << after;
    };
    held("annotation begins");
    // A text, ended by Finish and by the pen.
    ZAMButton& textButton = *toolBar().button(ZAMToolBarLayout::kTextButton);
    GraphicCanvasView& canvas = *editWindow().graphicCanvasView();
    ZAMTextEditWindowController& textTool = ZAMTextEditWindowController::sharedWindowController();
    ZAMButton& black = *toolBar().button(ZAMToolBarLayout::kColorButton1);
    // The format bar's shows and hides, told when it is missing.
    struct ShowsAndHides : QObject {
        std::string seen;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
                seen += event->type() == QEvent::Show ? "show " : "hide ";
            return false;
        }
    } barEvents;
    QWidget* bar = textTool.finishButton().QWidget::window();
    bar->installEventFilter(&barEvents);
    for (const bool byFinish : {true, false}) {
        barEvents.seen.clear();
        ASSERT_TRUE(clickUntil(textButton, [&] { return textButton.state() == 1; })) << "the text tool";
        ASSERT_TRUE(
            clickUntil([&] { return QPoint(byFinish ? 400 : 800, 500); }, [&] { return canvas.isEditingText(); }))
            << "a text starts";
        typeAsd(canvas);
        EXPECT_TRUE(waitUntil([&] { return textTyped(canvas) == "asd"; }))
            << "the text reads \"" << textTyped(canvas) << "\"";
        if (byFinish) {
            EXPECT_TRUE(waitUntil([&] { return bar->isVisible(); }, 3000))
                << "the format bar shows while a text is typed; editing " << canvas.isEditingText()
                << ", the bar's events: " << barEvents.seen;
            EXPECT_TRUE(clickWidgetUntil(textTool.finishButton(), [&] { return !canvas.isEditingText(); })) << "Finish";
        }
        EXPECT_TRUE(clickUntil(black, [&] { return black.state() == 1 && !canvas.isEditingText(); }))
            << "the pen again";
        held(byFinish ? "a text ended by Finish" : "a text ended by the pen");
    }
    bar->removeEventFilter(&barEvents);
    // A stroke beside everything drawn lands on the layer, not on the desktop.
    const std::size_t before = editWindow().currentPage()->graphics().size();
    dragAlongRow(600, 300, 500);
    EXPECT_TRUE(waitUntil([&] { return editWindow().currentPage()->graphics().size() > before; }))
        << "a stroke after the texts draws";
    keepScreen("hold-after-texts");
    // The mode menu, opened and closed.
    ZAMButton& mode = *toolBar().button(ZAMToolBarLayout::kModeButton);
    EXPECT_TRUE(clickUntil(mode, [&] {
        const auto* menu = ZAMModeMenuWindowController::existingSharedController();
        return menu && menu->window().window().isVisible();
    })) << "the mode menu opens";
    if (auto* menu = ZAMModeMenuWindowController::existingSharedController())
        menu->close();
    held("a menu");
    // The clear-all question, cancelled.
    std::shared_ptr<platform::Window> alert;
    ASSERT_TRUE(clickUntil(*toolBar().button(ZAMToolBarLayout::kDeleteButton), [&] {
        for (const auto& window : platform::WindowSystem::shared().orderedWindows())
            if (window->level() == 999)
                alert = window;
        return alert != nullptr;
    })) << "the clear-all question";
    QAbstractButton* cancel = alertButton(*alert->widget(), 1);
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(clickWidgetUntil(*cancel, [&] { return !alert->isVisible(); })) << "the question closes";
    held("an alert");
    // Mouse mode lets the pointer go; annotation takes it again.
    enterMode(3);
    EXPECT_TRUE(waitUntil([&] { return otherClient().grabPointerAnswer() == OtherXClient::kGrabSuccess; }))
        << "mouse mode leaves the pointer free";
    enterMode(0);
    held("a mode change");
}
