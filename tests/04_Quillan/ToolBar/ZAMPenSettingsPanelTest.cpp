// The pen settings, eraser settings and sub-tool-bar panels: the tool a pen gets from a choice,
// the marked choices, the usage counts, the layouts and the looks of the cells.

#include "04_Quillan/ToolBar/ToolBarPanelTestSupport.h"

namespace toolbar_test {
namespace {

using platform::Color;

// Each test starts with a bar in mode 1 and whiteboard looks, with its buttons already placed,
// because the panels take their state and position from the bar.
class PenSettingsPanelTest : public ToolBarPanelTest {
protected:
    void SetUp() override
    {
        ToolBarPanelTest::SetUp();
        makeBarInMode(1);
        bar->setWhiteboardModeAppearance();
        bar->whiteboardModeButtonsPosition();
    }
    // The bar shows the pen's tool and the panel opens for it.
    ZAMPenSettingsPanelController& openFor(ZAMVirtualHIDMouse& pen)
    {
        // The last user is set first, so that the refreshed button and the panel opened after it
        // speak of this pen.
        services->lastUser = &pen;
        bar->updatePenSettingsButton();
        ZAMPenSettingsPanelController& panel = penSettings();
        panel.updatePanelSize(0);
        panel.showWindow();
        return panel;
    }
    std::pair<int, int> marked(const ZAMMatrix& matrix) const
    {
        // Gives the row and column of the selected cell, or (-1, -1) if there is none. The
        // selected cell is tested for null first, so that a place in the grid without a cell does
        // not count as a match.
        for (int row = 0; row < matrix.numberOfRows(); ++row)
            for (int column = 0; column < matrix.numberOfColumns(); ++column)
                if (matrix.selectedCell() && matrix.selectedCell() == matrix.cellAtRowColumn(row, column))
                    return {row, column};
        return {-1, -1};
    }
};

TEST_F(PenSettingsPanelTest, GridChoicesGiveThePressingPenItsTool)
{
    penA->setDefaultPenSettings();
    penA->setPenColor(Color::colorWithColorType(1), false);
    // The second pen is there to show that a choice reaches only the pen that pressed.
    penB->setDefaultPenSettings();
    const double widthOfB = penB->penSize();
    ZAMPenSettingsPanelController& panel = openFor(*penA);

    // The tag of the bar's button joins row and column as row * 10 + column, so this press gives
    // 3, the highlighter press below 13 and the filled rectangle 25.
    press(panel.drawingTypeButton(), 0, 3, *penA);
    EXPECT_EQ(penA->penClass(), "ZAMBezierPath");
    EXPECT_EQ(penA->penSize(), 15.0);
    EXPECT_EQ(penB->penSize(), widthOfB);
    EXPECT_EQ(control(kDrawingToolsButton).cell().tag, 3);
    EXPECT_EQ(marked(panel.drawingTypeButton()), std::make_pair(0, 3));

    // The same column in the highlighter row gives the same width of 15; only the family changes,
    // and the mark in the column of kinds moves to row 1.
    press(panel.drawingTypeButton(), 1, 3, *penA);
    EXPECT_TRUE(penA->isHighlighterColor());
    EXPECT_EQ(penA->penSize(), 15.0);
    EXPECT_EQ(control(kDrawingToolsButton).cell().tag, 13);
    EXPECT_EQ(marked(panel.drawingToolsButton()), std::make_pair(1, 0));

    press(panel.drawingTypeButton(), 2, 5, *penA);
    EXPECT_EQ(penA->penClass(), "ZAMRectanglePath");
    // Asserted because the next line dereferences the optional fill colour.
    ASSERT_TRUE(penA->penFillColor());
    EXPECT_EQ(*penA->penFillColor(), penA->penColor());
    EXPECT_EQ(control(kDrawingToolsButton).cell().tag, 25);

    // The rectangle without fill comes after the filled one, so the check shows that the earlier
    // fill colour is removed and not carried over.
    press(panel.drawingTypeButton(), 2, 2, *penA);
    EXPECT_EQ(penA->penClass(), "ZAMRectanglePath");
    EXPECT_FALSE(penA->penFillColor());
    EXPECT_EQ(services->lastUser, penA);
}

TEST_F(PenSettingsPanelTest, TheLastColumnOfTheWidthRowsRestoresTheFamilysDefaults)
{
    // Rows 0 and 1 hold the pen and highlighter widths, and column 6 is the one that has no
    // picture of its own.
    for (const int row : {0, 1}) {
        SCOPED_TRACE(row);
        // The family's saved tool, then another width not saved.
        if (row == 0)
            penA->setDefaultPenSettings();
        else
            penA->setDefaultHighlightSettings();
        const double saved = penA->penSize();
        const Color colour = penA->penColor();
        ZAMPenSettingsPanelController& panel = openFor(*penA);
        // The width changes by 7 without being saved, so a press that did nothing, or that read
        // the current tool back, would fail the comparison with the saved width.
        penA->setPenSize(saved + 7, false);
        press(panel.drawingTypeButton(), row, 6, *penA);
        EXPECT_EQ(penA->penSize(), saved);
        EXPECT_EQ(penA->penColor(), colour);
        EXPECT_EQ(penA->isHighlighterColor(), row == 1);
    }
}

TEST_F(PenSettingsPanelTest, KindsLoadTheFamilyAndCountTheExtraColourOncePerRun)
{
    ZAMPenSettingsPanelController& panel = openFor(*penA);
    // Kinds are pressed in the order 1, 2, 0, so that the first press of each round changes the
    // kind, and the second round shows what is counted again.
    for (int round = 0; round < 2; ++round)
        for (const int kind : {1, 2, 0}) {
            press(panel.drawingToolsButton(), kind, 0, *penA);
            EXPECT_EQ(control(kDrawingToolsButton).cell().tag / 10, kind);
            EXPECT_EQ(marked(panel.drawingToolsButton()), std::make_pair(kind, 0));
        }
    // The first round gives "29:0" and "24" for the highlighter, "30:0" and "25" for the shapes,
    // and "23" for the pen. In the second round only "24", "25" and "23" come again, since the two
    // entries with a colour are counted once.
    EXPECT_EQ(services->usage, (std::vector<std::string> {"29:0", "24", "30:0", "25", "23", "24", "25", "23"}));
    EXPECT_TRUE(panel.isAlreadySelectHLighter());
    EXPECT_TRUE(panel.isAlreadySelectDiagram());
}

TEST_F(PenSettingsPanelTest, APressWithoutAPenChangesNothing)
{
    penA->setDefaultPenSettings();
    ZAMPenSettingsPanelController& panel = openFor(*penA);
    const double width = penA->penSize();
    // With no acting pen, and the cursor as last user, the choice has nobody to go to, although
    // penA is named in the press.
    services->actingPen = nullptr;
    services->lastUser = cursor;
    press(panel.drawingTypeButton(), 0, 5, *penA);
    press(panel.drawingToolsButton(), 2, 0, *penA);
    EXPECT_EQ(penA->penSize(), width);
    EXPECT_EQ(penA->penClass(), "ZAMBezierPath");
    // A press that has no effect must not be counted as use either.
    EXPECT_TRUE(services->usage.empty());
    EXPECT_EQ(services->lastUser, cursor);

    ZAMEraserSettingsPanelController& eraser = eraserSettings();
    eraser.updatePanelSize(0);
    eraser.showWindow();
    services->lastUser = penA;
    eraser.updateSelectedButton();
    // The pen tool is set again right before the press, so the last check speaks of the press
    // alone and not of what updateSelectedButton did.
    penA->setDefaultPenSettings();
    press(eraser.widthMatrix(), 0, 0, *penA);
    EXPECT_EQ(penA->penClass(), "ZAMBezierPath");
}

TEST_F(PenSettingsPanelTest, TheSelectedKindShowsItsBarAndTheDrawingToolsButtonFollowsThePanel)
{
    real->realPictures = true;
    penA->setDefaultHighlightSettings();
    ZAMPenSettingsPanelController& panel = openFor(*penA);
    EXPECT_EQ(control(kDrawingToolsButton).state(), 1);
    // Standard size: the bar of a kind cell at (0, 8, 8, 24) in its 51 x 40 cell.
    const QImage kinds = panel.drawingToolsButton().picture();
    const QColor pressed = Color::penSettingsSelectedAreaPressColor().toQColor();
    const QColor background = Color::penSettingsBackgroundColor().toQColor();
    EXPECT_EQ(kinds.pixelColor(3, 40 + 20).rgb(), pressed.rgb()) << "the highlighter row is marked";
    EXPECT_EQ(kinds.pixelColor(3, 20).rgb(), background.rgb()) << "the pen row is not";
    EXPECT_EQ(kinds.pixelColor(3, 80 + 20).rgb(), background.rgb());
    // The chosen width has its selected picture over the white face.
    const QImage grid = panel.drawingTypeButton().picture();
    // The units digit of the tag is the column of the chosen width; the cells here are 40 x 40 and
    // the highlighter row starts at y 40.
    const int tag = static_cast<int>(control(kDrawingToolsButton).cell().tag % 10);
    EXPECT_NE(grid.pixelColor(tag * 40 + 3, 40 + 3).rgb(), QColor(Qt::white).rgb());
    // The next column is taken modulo 6, so after column 5 comes column 0 and never the column
    // without a picture.
    EXPECT_EQ(grid.pixelColor(((tag + 1) % 6) * 40 + 3, 40 + 3).rgb(), QColor(Qt::white).rgb());

    panel.close();
    EXPECT_EQ(control(kDrawingToolsButton).state(), 0);
    // Closing it again leaves the button alone.
    control(kDrawingToolsButton).setState(1);
    panel.close();
    EXPECT_EQ(control(kDrawingToolsButton).state(), 1);
}

TEST_F(PenSettingsPanelTest, PanelFramesFollowTheToolBarSize)
{
    // The size is set before updatePanelSize, which lays the panels out for it. The grid of 224 x
    // 96 then divides into 7 columns and 3 rows of 32.
    services->size = 0;
    penSettings().updatePanelSize(0);
    eraserSettings().updatePanelSize(0);
    EXPECT_EQ(penSettings().windowObject().frame().size, Size(287, 110));
    EXPECT_EQ(penSettings().drawingTypeButton().frame(), Rect(55, 7, 224, 96));
    EXPECT_EQ(penSettings().drawingTypeButton().cellSize(), Size(32, 32));
    EXPECT_EQ(eraserSettings().windowObject().frame().size, Size(54, 142));
    EXPECT_EQ(eraserSettings().widthMatrix().frame(), Rect(8, 14, 38, 114));
    // Columns count from 0 but the picture names from 1, so column 5 has the number 6. The ending
    // _S goes with the small size.
    EXPECT_EQ(services->nameOf(penSettings().drawingTypeButton().cellAtRowColumn(1, 5)->alternateImage),
        "PenSettings_Highlighter_6_Selected_S.png");
    EXPECT_EQ(services->nameOf(penSettings().drawingTypeButton().cellAtRowColumn(2, 4)->image),
        "PenSettings_Diagram_Triangle_fill_Normal_S.png");
    // The column that restores the defaults has no picture in the grid.
    EXPECT_FALSE(penSettings().drawingTypeButton().cellAtRowColumn(0, 6)->image);
    EXPECT_EQ(
        services->nameOf(eraserSettings().widthMatrix().cellAtRowColumn(1, 0)->image), "Eraser_Midium_Normal_S.png");
    EXPECT_EQ(penSettings().drawingTypeButton().cellAtRowColumn(2, 3)->tooltipString, "L:STR_TOOLTIP_OVAL");
    services->size = 1;
    penSettings().updatePanelSize(0);
    EXPECT_EQ(penSettings().windowObject().frame().size, Size(360, 138));
    // The same panel is laid out again in the other size; the height of 120 is three rows of 40.
    EXPECT_EQ(penSettings().drawingToolsButton().frame(), Rect(1, 9, 51, 120));
}

// --- Eraser settings ---------------------------------------------------------------------------------------

TEST_F(PenSettingsPanelTest, TheEraserSizeMarksItsRow)
{
    // A size marks a row only when it equals that row's width exactly: 60 marks row 1, and 61
    // marks none, which gives -1.
    const struct {
        double size;
        int row;
    } cases[] = {{35, 2}, {60, 1}, {106, 0}, {61, -1}};
    ZAMEraserSettingsPanelController& panel = eraserSettings();
    for (const auto& test : cases) {
        SCOPED_TRACE(test.size);
        // The size has to be set while the eraser is active and then backed up, since the change
        // itself is not saved. The pen then goes back to its pen tool, so the eraser seen after
        // updatePanelSize was loaded by the panel from that backup.
        penA->setDefaultEraserSettings();
        penA->setPenSize(test.size, false);
        penA->backupEraserSettings();
        penA->setDefaultPenSettings();
        services->lastUser = penA;
        panel.updatePanelSize(0);
        EXPECT_EQ(penA->penClass(), "ZAMEraser");
        EXPECT_EQ(marked(panel.widthMatrix()).first, test.row);
    }
}

TEST_F(PenSettingsPanelTest, TheEraserButtonSwitchesThePenToItsEraserAndOpensThePanelBesideIt)
{
    penA->setDefaultEraserSettings();
    penA->setPenSize(60, false);
    penA->backupEraserSettings();
    penA->setDefaultPenSettings();
    // The pen holds its pen tool at this point, so the class and the width of 60 checked next come
    // from the stored eraser settings.
    bar->eraserButton(&control(kEraserButton));
    ZAMEraserSettingsPanelController& panel = eraserSettings();
    EXPECT_EQ(penA->penClass(), "ZAMEraser");
    EXPECT_EQ(penA->penSize(), 60.0);
    EXPECT_TRUE(panel.dispFlg());
    EXPECT_EQ(control(kEraserButton).state(), 1);
    EXPECT_EQ(marked(panel.widthMatrix()).first, 1);
    Rect anchor = bar->screenFrameOfControl(kEraserButton);
    // The panel is not anchored to the button itself but 13 points left of it; the expected origin
    // then comes from the bar's own placing function.
    anchor.origin.x -= 13;
    EXPECT_EQ(
        panel.windowObject().frame().origin, bar->frameOriginForSubPanel(panel.windowObject().frame().size, anchor));

    press(panel.widthMatrix(), 0, 0, *penA);
    EXPECT_EQ(penA->penSize(), 106.0);
    // A second press of the bar's button only closes the panel.
    bar->eraserButton(&control(kEraserButton));
    EXPECT_FALSE(panel.dispFlg());
    EXPECT_FALSE(panel.windowObject().window().isVisible());
}

TEST_F(PenSettingsPanelTest, TheEraserPanelShowsTheMarkedSizeOverTheWhiteFace)
{
    real->realPictures = true;
    penA->setDefaultEraserSettings();
    penA->setPenSize(60, false);
    penA->backupEraserSettings();
    services->lastUser = penA;
    ZAMEraserSettingsPanelController& panel = eraserSettings();
    panel.updatePanelSize(0);
    const QImage column = panel.widthMatrix().picture();
    // Asserted because the samples below rely on rows of 48, which start at y 0, 48 and 96.
    ASSERT_EQ(column.size(), QSize(48, 144));
    const QRgb white = QColor(Qt::white).rgb();
    EXPECT_EQ(column.pixel(4, 4), white) << "large is not marked";
    EXPECT_NE(column.pixel(4, 48 + 4), white) << "medium is marked";
    EXPECT_EQ(column.pixel(4, 96 + 4), white) << "small is not marked";
}

// --- Sub-tool bar ------------------------------------------------------------------------------------------

TEST_F(PenSettingsPanelTest, SubToolBarLayouts)
{
    const struct {
        std::int32_t size;
        std::int32_t direction;
        Size window;
        Point select;
        Point clear;
    } cases[] = {
        {0, 0, {188, 40}, {46, 4}, {142, 4}},
        {1, 0, {236, 50}, {58, 5}, {178, 5}},
        {0, 1, {85, 124}, {46, 78}, {7, 14}},
        {1, 1, {107, 156}, {58, 98}, {9, 18}},
    };
    // One shared panel goes through all cases, so each layout must replace the one before
    // completely.
    ZAMSubToolBarPanelController& panel = ZAMSubToolBarPanelController::sharedController(*bar);
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << "size " << test.size << " direction " << test.direction);
        // Size and direction are read when the panel is laid out, so both are set before
        // updatePanelSize.
        services->size = test.size;
        services->direction = test.direction;
        panel.updatePanelSize(0);
        EXPECT_EQ(panel.windowObject().frame().size, test.window);
        EXPECT_EQ(panel.selectionButton().frame().origin, test.select);
        EXPECT_EQ(panel.deleteButton().frame().origin, test.clear);
        const double side = test.size == 0 ? 32 : 40;
        EXPECT_EQ(panel.undoButton().frame().size, Size(side, side));
        // The picture name takes V or H from the direction and S or L from the size: size 0 with
        // direction 1 expects ToolBar_BG_SubToolBar_V_S.png.
        EXPECT_EQ(services->nameOf(panel.backgroundView().image()),
            std::string("ToolBar_BG_SubToolBar_") + (test.direction == 1 ? "V" : "H") + "_" +
                (test.size == 0 ? "S" : "L") + ".png");
    }
}

TEST_F(PenSettingsPanelTest, SubToolBarMarksTextOrSelectionOfTheLastPen)
{
    ZAMSubToolBarPanelController& panel = ZAMSubToolBarPanelController::sharedController(*bar);
    services->lastUser = penA;
    // An empty pen class stands for the selection tool. The lambdas run in the loop, one per case,
    // so the pen changes only when its turn comes.
    const struct {
        const char* tool;
        std::function<void()> choose;
        int text;
        int select;
    } cases[] = {
        {"selection", [&] { penA->setPenClass(ZAMPenClass(), false); }, 0, 1},
        {"text", [&] { penA->setPenClass("ZAMText", false); }, 1, 0},
        {"pen", [&] { penA->setDefaultPenSettings(); }, 0, 0},
        {"shape", [&] { penA->setDefaultDiagramSettings(); }, 0, 0},
        {"eraser", [&] { penA->setDefaultEraserSettings(); }, 0, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.tool);
        test.choose();
        // The marks do not follow the pen by themselves here; they are refreshed after each change
        // of tool.
        panel.updateSelectedButton();
        EXPECT_EQ(panel.textButton().state(), test.text);
        EXPECT_EQ(panel.selectionButton().state(), test.select);
    }
    // The panel's own text button: the pen gets the text tool, the panel stays open.
    services->lastUser = cursor;
    panel.showWindow();
    panel.textButton().click();
    EXPECT_EQ(penA->penClass(), "ZAMText");
    EXPECT_EQ(panel.textButton().state(), 1);
    EXPECT_TRUE(panel.isVisible());
}

TEST_F(PenSettingsPanelTest, TheEditToolsButtonOpensAndClosesTheSubToolBar)
{
    // Set before the panel opens, because the undo and redo buttons take their enabled state when
    // it is shown.
    services->canUndo = true;
    services->canRedo = false;
    ZAMButton& editTools = control(kEditToolsButton);
    editTools.click();
    // This asks for the shared panel without creating it, so it also shows that the click did.
    ZAMSubToolBarPanelController* panel = ZAMSubToolBarPanelController::existingSharedController();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(editTools.state(), 1);
    EXPECT_TRUE(panel->undoButton().cell().enabled);
    EXPECT_FALSE(panel->redoButton().cell().enabled);
    // Horizontal: the panel's right end is level with the bar's.
    const Rect barFrame = bar->windowObject().frame();
    const Rect panelFrame = panel->windowObject().frame();
    EXPECT_EQ(panelFrame.maxX(), barFrame.maxX());
    // In coordinates where y grows upwards, the panel's lower edge sits on the upper edge of the
    // button.
    EXPECT_EQ(panelFrame.minY(), bar->screenFrameOfControl(kEditToolsButton).maxY());

    editTools.click();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(editTools.state(), 0);
    // Closing the hidden panel leaves the button alone.
    editTools.setState(1);
    panel->close();
    EXPECT_EQ(editTools.state(), 1);

    // The disabled redo shows its dim picture, the enabled undo its light one.
    real->realPictures = true;
    // The pictures are loaded while the panel is laid out, so it is laid out again once real
    // pictures are on.
    panel->updatePanelSize(0);
    // Gives the highest grey value among the fully opaque pixels, so half-transparent edges do not
    // count.
    const auto brightest = [](const QImage& picture) {
        int value = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qAlpha(picture.pixel(x, y)) == 255)
                    value = std::max(value, qGray(picture.pixel(x, y)));
        return value;
    };
    EXPECT_GT(brightest(panel->undoButton().picture()), 200);
    EXPECT_LT(brightest(panel->redoButton().picture()), 170);

    // Without a pen nothing opens.
    editTools.setState(0);
    services->actingPen = nullptr;
    editTools.click();
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(PenSettingsPanelTest, SubToolBarCommandsReachTheBar)
{
    services->canUndo = true;
    services->canRedo = true;
    ZAMSubToolBarPanelController& panel = ZAMSubToolBarPanelController::sharedController(*bar);
    panel.updatePanelSize(0);
    panel.showWindow();
    // Cleared after the panel is shown, so the exact lists below hold only what the three clicks
    // caused.
    journal.clear();
    services->checkClear = 1;
    panel.undoButton().click();
    panel.redoButton().click();
    panel.deleteButton().click();
    // The whole list is compared, so a command that ran twice for one click would fail too.
    EXPECT_EQ(entriesStartingWith("services.undo"), (std::vector<std::string> {"services.undo edit"}));
    EXPECT_EQ(entriesStartingWith("services.redo"), (std::vector<std::string> {"services.redo edit"}));
    EXPECT_EQ(entriesStartingWith("services.deleteAll"), (std::vector<std::string> {"services.deleteAll"}));
    // The panel's own buttons keep the panel open.
    EXPECT_TRUE(panel.isVisible());
    // The bar has an undo button as well; the services must tell the panel's own button from it,
    // though both do the same work.
    EXPECT_TRUE(services->isSubToolBarControl(&panel.undoButton()));
    EXPECT_FALSE(services->isSubToolBarControl(&control(kUndoButton)));
}

} // namespace
} // namespace toolbar_test
