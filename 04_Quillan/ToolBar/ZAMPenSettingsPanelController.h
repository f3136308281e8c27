#pragma once

// The pen settings and eraser settings panels of the main tool bar. A choice changes the tool of
// the pen that pressed the panel (never a global setting) through the bar's tool operations, so the
// bar's drawing-tools button then shows that pen's tool. The pen settings panel has a column of
// three tool kinds (pen, highlighter, shapes) and a grid of choices (six pen widths, six
// highlighter widths, seven shapes); the eraser settings panel a column of three eraser sizes.
// Main thread only.

#include "04_Quillan/ToolBar/ZAMSubToolPanelController.h"
#include "04_Quillan/Window/ZAMButtonCell.h"
#include "04_Quillan/Window/ZAMMatrix.h"
#include "04_Quillan/Window/ZAMPanelViews.h"

#include <array>
#include <memory>
#include <optional>
#include <utility>

// The cell of the tool-kind column: the pen-settings background, the kind's picture and, for the
// chosen kind, a coloured bar at its left edge.
class ZAMPenSettingsButtonCell : public ZAMMatrixButtonCell {
public:
    // Small: the pictures of the small tool-bar size.
    explicit ZAMPenSettingsButtonCell(bool small = false) : m_small(small) {}
    void setSmall(bool small) { m_small = small; }
    void drawBezelWithFrame(QImage&, const platform::Rect&) const override {}
    void drawImageWithFrame(QImage& canvas, const platform::Rect& frame) const override;
    // The picture copied into the rectangle.
    void changedStateDrawImage(QImage& canvas, const platform::Image& picture, const platform::Rect& rect) const;

private:
    bool m_small = false;
};

// A thickness, shape or eraser-size choice: a white face; the chosen or pressed cell shows its
// selected picture over the normal one, stretched over the cell.
class ZAMGraphicThickButtonCell : public ZAMMatrixButtonCell {
public:
    void drawBezelWithFrame(QImage& canvas, const platform::Rect& frame) const override;
    void drawImageWithFrame(QImage& canvas, const platform::Rect& frame) const override;
    // The whole picture into the frame, source-over.
    void changedStateDrawImage(QImage& canvas, const platform::Image& picture, const platform::Rect& frame) const;
};

class ZAMPenSettingsPanelController : public ZAMSubToolPanelController {
public:
    // Tool kinds, the rows of both matrices.
    static constexpr int kPenKind = 0;
    static constexpr int kHighlighterKind = 1;
    static constexpr int kDiagramKind = 2;
    static constexpr int kWidthColumns = 6;
    static constexpr int kChoiceColumns = 7;
    // Usage events.
    static constexpr int kFuncPenToolEvent = 23;
    static constexpr int kFuncHLighterToolEvent = 24;
    static constexpr int kFuncShapeToolEvent = 25;

    explicit ZAMPenSettingsPanelController(ZAMToolBarWindowController& toolBar);
    ~ZAMPenSettingsPanelController() override;

    // ==== ZAMToolBarSubPanel =====================================================================
    // Turns the bar's drawing-tools button on, then shows.
    void showWindow() override;
    // Turns that button off when the panel was visible, then closes.
    void close() override;
    // Re-reads the tool-bar size; the width class is not used.
    void updatePanelSize(std::int32_t widthClass) override;

    ZAMPenSettingsButtonMatrix& drawingToolsButton() const { return *m_drawingToolsButton; }
    ZAMPenSettingsButtonMatrix& drawingTypeButton() const { return *m_drawingTypeButton; }
    ZAMPenSettingsBackgroundView& backgroundView() const { return *m_backgroundView; }
    bool isAlreadySelectHLighter() const { return m_isAlreadySelectHLighter; }
    bool isAlreadySelectDiagram() const { return m_isAlreadySelectDiagram; }

    // The matrices' actions.
    void drawingToolsButton(ZAMActionSender* sender);
    void drawingTypeButton(ZAMActionSender* sender);
    void updateSelectedButton();
    void localizeControls();
    void updateFrame(bool small);
    void updateButtonsImage(bool small);
    void updateButtonsAlternateImage(bool small);
    void updateBackgroundImage(bool small);

private:
    // The pictures of both matrices in one state ("Normal", "Press" or "Selected" by matrix).
    void updateButtonPictures(bool small, bool alternate);

    std::unique_ptr<ZAMPenSettingsBackgroundView> m_backgroundView;
    std::unique_ptr<ZAMPenSettingsButtonMatrix> m_drawingToolsButton;
    std::unique_ptr<ZAMPenSettingsButtonMatrix> m_drawingTypeButton;
    bool m_isAlreadySelectHLighter = false;
    bool m_isAlreadySelectDiagram = false;
};

class ZAMEraserSettingsPanelController : public ZAMSubToolPanelController {
public:
    static constexpr int kRows = 3;

    explicit ZAMEraserSettingsPanelController(ZAMToolBarWindowController& toolBar);
    ~ZAMEraserSettingsPanelController() override;

    // ==== ZAMToolBarSubPanel =====================================================================
    // The panel counts as shown from showWindow to close (dispFlg).
    bool isVisible() const override { return m_dispFlg; }
    void showWindow() override;
    void close() override;
    // Re-reads the tool-bar size; the width class is not used.
    void updatePanelSize(std::int32_t widthClass) override;

    bool dispFlg() const { return m_dispFlg; }
    ZAMPenSettingsButtonMatrix& widthMatrix() const { return *m_widthMatrix; }
    ZAMToolBarImageView& backgroundView() const { return *m_backgroundView; }

    // The matrix's action.
    void widthButton(ZAMActionSender* sender);
    // Switches the last operating pen to its eraser and marks the row of its eraser size; none
    // when the size is none of the table's.
    void updateSelectedButton();
    // The row of an eraser size, -1 for none.
    static int rowOfEraserSize(double size);
    void updateFrame(bool small);
    void updateButtonsImage(bool small);
    void updateButtonsAlternateImage(bool small);
    void updateBackgroundImage(bool small);

private:
    std::unique_ptr<ZAMToolBarImageView> m_backgroundView;
    std::unique_ptr<ZAMPenSettingsButtonMatrix> m_widthMatrix;
    bool m_dispFlg = false;
};
