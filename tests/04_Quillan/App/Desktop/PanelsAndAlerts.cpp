// An alert over its shield, the save panel, the tool box's panels and the loupe.

#include "DesktopTest.h"

namespace {

// The columns every 4 pixels along a stroke's row, outside a covered rectangle, where the stroke shows: within 3 rows
// of the row 40 grey levels darker than the page 30 rows above it, which is itself lighter than black.
int strokeColumnsShowing(const QImage& picture, int y, int fromX, int toX, const QRect& covered)
{
    int shown = 0;
    for (int x = fromX; x <= toX; x += 4) {
        if (covered.contains(x, y))
            continue;
        const int page = qGray(picture.pixel(x, y - 30));
        int stroke = 255;
        for (int dy = -3; dy <= 3; ++dy)
            stroke = std::min(stroke, qGray(picture.pixel(x, y + dy)));
        if (page > 60 && page - stroke > 40)
            ++shown;
    }
    return shown;
}

} // namespace

void DesktopTest::alertWithShield()
{
    // The delete button asks whether to clear the page: an alert over its dimming shield.
    std::shared_ptr<platform::Window> alert;
    ASSERT_TRUE(clickUntil(*toolBar().button(ZAMToolBarLayout::kDeleteButton), [&] {
        alert = nullptr;
        for (const auto& window : platform::WindowSystem::shared().orderedWindows())
            if (window->level() == 999)
                alert = window;
        return alert != nullptr;
    })) << "the alert opens";
    expectStackingHolds("alert");
    // Once the alert shows drawn over its shield, the page's stroke stays visible beside it, dimmed or
    // not, on every desktop: with a compositing manager the shield is blended, without one it shows a
    // dimmed picture of the screen.
    QAbstractButton* ok = alertButton(*alert->widget(), 0);
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(waitUntil([&] { return shownOnScreen(*ok); })) << "the alert shows drawn";
    const Rect page = editWindow().canvasWindow().frame();
    const QPoint from = rootPoint(Point(page.minX() + 300, page.midY()));
    const Rect alertFrame = alert->frame();
    const QPoint alertTopLeft = rootPoint(Point(alertFrame.minX(), alertFrame.maxY()));
    const QPoint alertBottomRight = rootPoint(Point(alertFrame.maxX(), alertFrame.minY()));
    const QRect covered = QRect(alertTopLeft, alertBottomRight).adjusted(-8, -8, 8, 8);
    int shown = 0;
    EXPECT_TRUE(waitUntil([&] {
        shown = strokeColumnsShowing(screenPicture(), m_strokeRow, from.x() + 20, from.x() + 380, covered);
        return shown > 40;
    })) << "the stroke shows under the shield along "
        << shown << " columns";
    keepScreen("alert");
    // Its first button clears the page.
    EXPECT_TRUE(clickWidgetUntil(*ok, [&] { return !alert->isVisible(); })) << "the alert closes";
    EXPECT_TRUE(waitUntil([&] {
        return darkPixelsAlong(screenPicture(), m_strokeRow, from.x() + 20, from.x() + 380) == 0;
    })) << "the stroke is gone";
}

void DesktopTest::savePanel()
{
    // The save button of a new whiteboard opens the save panel; its Cancel button answers a click.
    QFileDialog* panel = nullptr;
    clickThenHandle(
        [&] {
            EXPECT_TRUE(clickUntil(*toolBar().button(ZAMToolBarLayout::kSaveButton), [] { return true; }))
                << "a click on the save button";
        },
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(widget);
                    dialog && dialog->isVisible() && dialog->windowHandle() && dialog->windowHandle()->isExposed())
                    panel = dialog;
            return panel != nullptr;
        },
        [&] {
            expectStackingHolds("save panel");
            QAbstractButton* cancel = buttonWithText(*panel, "Cancel");
            EXPECT_TRUE(cancel && waitUntil([&] { return shownOnScreen(*cancel); })) << "the save panel shows drawn";
            keepScreen("save-panel");
            // The keyboard for the file name stands above the panel: it is moved off its buttons, as
            // a user would drag it.
            const auto keyboard = frontWindowOfClass("ZAMKeyboardWindow");
            EXPECT_NE(keyboard, nullptr) << "the keyboard for the file name";
            if (keyboard)
                keyboard->setFrameOrigin(Point(0, 0));
            EXPECT_TRUE(cancel && clickWidgetUntil(*cancel, [&] { return !panel->isVisible(); }))
                << "the save panel closes";
            // The program waits in the panel's modal loop until it ends.
            if (panel->isVisible())
                panel->reject();
        });
    EXPECT_TRUE(waitUntil([&] { return toolBar().window()->isVisible(); })) << "the tool bar is back";
}

void DesktopTest::toolBoxPanels()
{
    // The settings dialog from the tool box: its Cancel button answers.
    if (const auto settings = openFromToolBox(ZAMToolBoxPanelController::kSettings, "tool-box")) {
        std::shared_ptr<platform::Window> dialog;
        for (const auto& window : platform::WindowSystem::shared().orderedWindows())
            if (window->level() == 103 && !dialog)
                dialog = window;
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(waitUntil([&] { return windowShownOnScreen(*dialog); })) << "the settings dialog shows drawn";
        keepScreen("settings");
        QAbstractButton* cancel = buttonWithText(*dialog->widget(), "Cancel");
        ASSERT_NE(cancel, nullptr);
        EXPECT_TRUE(clickWidgetUntil(*cancel, [&] { return !dialog->isVisible(); })) << "the settings dialog closes";
    }
    // The pen settings beside the drawing tools button.
    ZAMToolBarSubPanel* pen = toolBar().penSettingsPanelController();
    EXPECT_TRUE(clickUntil(*toolBar().button(ZAMToolBarLayout::kDrawingToolsButton), [&] {
        return pen->window() && pen->window()->isVisible();
    })) << "the pen settings open";
    expectStackingHolds("pen settings");
    EXPECT_TRUE(waitUntil([&] { return windowShownOnScreen(*pen->window()); })) << "the pen settings show drawn";
    keepScreen("pen-settings");
    pen->close();

    // The spotlight and the shade cover the tool bar (their level is above its level): each is
    // closed through the window's close before the next.
    for (const auto& [item, state] : {std::pair(ZAMToolBoxPanelController::kSpotlight, "spotlight"),
             std::pair(ZAMToolBoxPanelController::kShade, "shade")})
        if (const auto cover = openFromToolBox(item, state)) {
            expectOnTopAt(*cover, Point(cover->frame().minX() + 40, cover->frame().minY() + 40), state);
            cover->close();
            EXPECT_TRUE(waitUntil([&] { return !cover->isVisible(); })) << state << " closes";
        }
    // The keyboard: its close button answers a click.
    if (const auto keyboard = openFromToolBox(ZAMToolBoxPanelController::kScreenKeyboard, "keyboard")) {
        EXPECT_TRUE(waitUntil([&] {
            return platform::x11::windowStates(platform::QtWindowSystem::nativeWindowId(*keyboard)).size() > 0;
        }));
        ZAMWindow* window = ZAMWindow::fromWindow(keyboard.get());
        ZAMTitlebarButton* close = window ? window->standardWindowButton(ZAMWindow::kCloseButton) : nullptr;
        ASSERT_NE(close, nullptr);
        EXPECT_TRUE(clickWidgetUntil(static_cast<const QWidget&>(*close), [&] { return !keyboard->isVisible(); }))
            << "the keyboard closes";
    }
}

void DesktopTest::loupe()
{
    // The magnifier frames an area of the page with a drag; the loupe opens over it and its close
    // button answers a click.
    openToolBox();
    ZAMToolBarSubPanel* box = toolBar().toolBoxPanelController();
    EXPECT_TRUE(clickUntil(dynamic_cast<ZAMToolBoxPanelController&>(*box).button(ZAMToolBoxPanelController::kMagnifier),
        [&] { return !box->window()->isVisible(); }))
        << "the magnifier is taken";
    const Rect page = editWindow().canvasWindow().frame();
    const QPoint from = rootPoint(Point(page.minX() + 500, page.midY() + 300));
    std::shared_ptr<platform::Window> loupe;
    EXPECT_TRUE(waitUntil([&] { return windowNameAt(from).starts_with("ZAMCanvasWindow"); }))
        << "the page takes the drag, not " << windowNameAt(from);
    drag(from, from + QPoint(300, 200));
    ASSERT_TRUE(waitUntil([&] {
        loupe = frontWindowOfClass(LoupeWindow::kClassName);
        return loupe != nullptr;
    })) << "the loupe opens";
    EXPECT_TRUE(waitUntil([&] { return loupe->widget()->windowHandle()->isExposed(); }));
    expectStackingHolds("loupe");
    ZAMWindow* window = ZAMWindow::fromWindow(loupe.get());
    ASSERT_NE(window, nullptr);
    ZAMTitlebarButton* close = window->standardWindowButton(ZAMWindow::kCloseButton);
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(waitUntil([&] { return shownOnScreen(*close); })) << "the loupe shows drawn";
    keepScreen("loupe");
    EXPECT_TRUE(clickWidgetUntil(static_cast<const QWidget&>(*close), [&] { return !loupe->isVisible(); }))
        << "the loupe closes";
}
