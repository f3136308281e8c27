// A text typed on the page and ended by each road.

#include "DesktopTest.h"

void DesktopTest::textEndings()
{
    // A text typed on the page and ended by the selection tool, by the pen button and by the text
    // tool's Finish: the tool bar, the page list and the page controls stay where their levels put
    // them, on the screen too, and the tool bar shows the chosen tool alone.
    auto& area = ZAMWBOperationAreaWindowController::sharedWindowController();
    EXPECT_TRUE(clickUntil(area.pageListOpenButton(), [&] {
        return editWindow().pageListWindowController()->isShowPageList();
    })) << "the page list opens";
    GraphicCanvasView& canvas = *editWindow().graphicCanvasView();
    ZAMTextEditWindowController& textTool = ZAMTextEditWindowController::sharedWindowController();
    ZAMButton& textButton = *toolBar().button(ZAMToolBarLayout::kTextButton);
    using L = ZAMToolBarLayout::Control;
    const auto chosen = [&] { return chosen_tools::chosenTools(toolBar()); };
    // Each road's click is made once the X server sends a press at its point to its window.
    const auto ended = [&] { return !canvas.isEditingText(); };
    struct Road {
        const char* name;
        std::function<void()> end;
        L shown;
    };
    const Road roads[] = {
        {"selection-tool",
            [&] { EXPECT_TRUE(clickUntil(*toolBar().button(L::kSelectionButton), ended)) << "the selection tool"; },
            L::kSelectionButton},
        {"pen-button",
            [&] {
                // A press on the pen button while its settings are open only closes them.
                toolBar().closeZAMSubPanel();
                ZAMButton& pen = *toolBar().button(L::kDrawingToolsButton);
                EXPECT_TRUE(clickUntil(pen, ended)) << "the pen button";
                // The pen chosen again, its settings open beside the button; they close again.
                ZAMToolBarSubPanel* settings = toolBar().penSettingsPanelController();
                const auto settingsShown = [&] { return settings->window() && settings->window()->isVisible(); };
                EXPECT_TRUE(waitUntil(settingsShown)) << "the pen settings";
                EXPECT_TRUE(clickUntil(pen, [&] { return !settingsShown(); })) << "the pen settings close";
            },
            L::kColorButton1},
        {"finish", [&] { EXPECT_TRUE(clickWidgetUntil(textTool.finishButton(), ended)) << "Finish"; }, L::kTextButton},
    };
    const Rect page = editWindow().canvasWindow().frame();
    int index = 0;
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        ASSERT_TRUE(clickUntil(textButton, [&] { return textButton.state() == 1; })) << "the text tool";
        const Point at(page.minX() + page.width() * (0.3 + 0.15 * index++), page.maxY() - page.height() * 0.3);
        ASSERT_TRUE(clickUntil([&] { return rootPoint(at); }, [&] { return canvas.isEditingText(); }))
            << "a text starts";
        EXPECT_TRUE(waitUntil([&] { return textTool.window().isVisible(); })) << "the text tool window";
        typeAsd(canvas);
        EXPECT_TRUE(waitUntil([&] { return textTyped(canvas) == "asd"; }))
            << "the text reads \"" << textTyped(canvas) << "\"";
        road.end();
        ASSERT_TRUE(waitUntil([&] { return !canvas.isEditingText(); })) << "the text ends";
        EXPECT_EQ(chosen(), std::vector<L> {road.shown});
        expectStackingHolds(std::string("text ended by ") + road.name);
        expectToolBarOnTop(std::string("text ended by ") + road.name);
        // The tool bar shows on the screen as it draws itself: its chosen tool and nothing else.
        EXPECT_TRUE(waitUntil([&] { return shownOnScreen(*toolBar().window()->widget()); }))
            << "the tool bar shows drawn";
        const Rect list = editWindow().pageListWindowController()->window()->frame();
        expectOnTopAt(*editWindow().pageListWindowController()->window(), Point(list.midX(), list.maxY() - 40),
            std::string("page list, text ended by ") + road.name);
        keepScreen(std::string("text-ended-by-") + road.name);
    }
    ZAMButton& black = *toolBar().button(L::kColorButton1);
    EXPECT_TRUE(clickUntil(black, [&] { return black.state() == 1; })) << "the pen again";
}
