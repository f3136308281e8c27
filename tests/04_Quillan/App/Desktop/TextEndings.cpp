// A text typed on the page and ended by each road.

#include "DesktopTest.h"

void DesktopTest::textEndings()
{
    // A text typed on the page and ended by the selection tool, by the pen button and by the text
    // tool's Finish: the tool bar, the page list and the page controls stay where their levels put
    // them, on the screen too, and the tool bar shows the chosen tool alone.
    auto& area = ZAMWBOperationAreaWindowController::sharedWindowController();
    if (!editWindow().pageListWindowController()->isShowPageList()) {
        EXPECT_TRUE(clickUntil(area.pageListOpenButton(), [&] {
            return editWindow().pageListWindowController()->isShowPageList();
        })) << "the page list opens";
    }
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
        {"selection-tool", [&] { clickUntil(*toolBar().button(L::kSelectionButton), ended); }, L::kSelectionButton},
        {"pen-button",
            [&] {
                // A press on the pen button while its settings are open only closes them.
                toolBar().closeZAMSubPanel();
                ZAMButton& pen = *toolBar().button(L::kDrawingToolsButton);
                clickUntil(pen, ended);
                // The pen settings beside the button close again.
                ZAMToolBarSubPanel* settings = toolBar().penSettingsPanelController();
                if (settings->window() && settings->window()->isVisible()) {
                    EXPECT_TRUE(clickUntil(pen, [&] { return !settings->window()->isVisible(); }));
                }
            },
            L::kColorButton1},
        {"finish", [&] { clickWidgetUntil(textTool.finishButton(), ended); }, L::kTextButton},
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
        for (const std::uint16_t key : {0, 1, 2})
            pressKey(key);
        waitUntil([] { return false; }, 300);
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
