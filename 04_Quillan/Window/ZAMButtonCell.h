#pragma once

// The drawn looks of the pen-aware controls: gradient bezels, pressed and disabled pictures,
// colour swatches and menu rows with highlight, check mark and title. A cell draws into a picture
// of its control's size in the control's own coordinates (origin top left, y down, as the
// platform's flipped control views), so the per-pixel plus-darker operation can read what lies
// below; the control paints that picture. Main thread only.

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

#include <QFont>
#include <QImage>

#include <optional>
#include <string>

class QPainter;

// Plus-darker of the source over the destination at the offset, per pixel and channel on
// premultiplied values: result = max(0, source + destination - 1), alpha = source over destination.
void plusDarker(QImage& destination, const QImage& source, QPoint offset);

// The platform's button cell: state, highlight, enabled, tag, title and pictures, drawn as bezel,
// picture and title.
class ZAMCell {
public:
    virtual ~ZAMCell() = default;

    // 0 off, 1 on, -1 mixed.
    int state = 0;
    bool highlighted = false;
    bool enabled = true;
    long tag = -1;
    // The cell shows its state by changing its background.
    bool showsStateByChangingBackground = true;
    bool rightToLeft = false;
    std::string title;
    std::optional<platform::Image> image;
    std::optional<platform::Image> alternateImage;

    // State 1 shown by the background.
    bool isOn() const { return state == 1 && showsStateByChangingBackground; }
    // The whole cell in a picture of the size.
    QImage render(platform::Size size) const;

    virtual void drawBezelWithFrame(QImage& canvas, const platform::Rect& frame) const;
    virtual void drawImageWithFrame(QImage& canvas, const platform::Rect& frame) const;
    // The rectangle the title took.
    virtual platform::Rect drawTitleWithFrame(QImage& canvas, const platform::Rect& frame) const;

protected:
    // The platform's picture: centred, source-over.
    void drawCentredImage(QImage& canvas, const platform::Image& picture, const platform::Rect& frame,
        QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver) const;
};

// Gradient bezel with its frame line; the alternate picture replaces the normal one while pressed
// or on; a disabled picture while disabled.
class ZAMButtonCell : public ZAMCell {
public:
    std::string tooltipString;
    std::optional<platform::Image> disableImage;

    void drawBezelWithFrame(QImage& canvas, const platform::Rect& frame) const override;
    void drawImageWithFrame(QImage& canvas, const platform::Rect& frame) const override;
    virtual void changedStateDrawImage(
        QImage& canvas, const platform::Image& picture, const platform::Rect& frame) const;
};

// A check box: a small square box at the left, ticked while on, darkened while pressed, with its
// title beside it; no bezel behind.
class ZAMCheckBoxButtonCell : public ZAMButtonCell {
public:
    static constexpr double kBoxSize = 13.0;
    static constexpr double kTitleGap = 5.0;

    // The box in the control: at the left edge, centred vertically (right edge when right to left).
    platform::Rect boxRect(const platform::Rect& frame) const;

    void drawBezelWithFrame(QImage& canvas, const platform::Rect& frame) const override;
    void drawImageWithFrame(QImage&, const platform::Rect&) const override {}
    platform::Rect drawTitleWithFrame(QImage& canvas, const platform::Rect& frame) const override;
};

// Page-control buttons: the pressed picture lies over the normal one. They act once (momentary):
// the pressed picture shows only while pressed, whatever state a click leaves.
class ZAMPageControlButtonCell : public ZAMButtonCell {
public:
    ZAMPageControlButtonCell() { showsStateByChangingBackground = false; }
    void changedStateDrawImage(
        QImage& canvas, const platform::Image& picture, const platform::Rect& frame) const override;
};

// A cell of a ZAMMatrix: the gradient bezel, a tool tip of its own.
class ZAMMatrixButtonCell : public ZAMCell {
public:
    std::string tooltipString;
    void drawBezelWithFrame(QImage& canvas, const platform::Rect& frame) const override;
};

// A colour swatch of the text colour panel: pen colour number `tag`.
class ZAMTextColorButtonCell : public ZAMMatrixButtonCell {
public:
    void drawBezelWithFrame(QImage& canvas, const platform::Rect& frame) const override;
    void drawImageWithFrame(QImage& canvas, const platform::Rect& frame) const override;
};

// A menu row: highlight while a pen or the mouse is over it, check mark when on, title.
class ZAMMenuButtonCell : public ZAMCell {
public:
    static constexpr double kCheckMarkSize = 10.0;
    // The smallest point size a long title is shrunk to.
    static constexpr double kSmallestTitleSize = 8.0;

    // The small control size: a smaller title font.
    bool smallControlSize = false;

    bool isMouseEntered() const { return m_isMouseEntered; }
    void setMouseEntered(bool entered) { m_isMouseEntered = entered; }
    bool isMouseDown() const { return m_isMouseDown; }

    virtual double titleMargin() const { return 10.0; }
    virtual QFont attributesFont() const;
    // Where the check mark goes in the control (top-left coordinates).
    virtual platform::Rect checkMarkRect(const platform::Rect& frame) const;

    void drawBezelWithFrame(QImage& canvas, const platform::Rect& frame) const override;
    void drawImageWithFrame(QImage&, const platform::Rect&) const override {}
    platform::Rect drawTitleWithFrame(QImage& canvas, const platform::Rect& frame) const override;

protected:
    virtual platform::Color backgroundColor() const;
    virtual platform::Color titleColor() const;
    void drawCheckMark(QImage& canvas, const platform::Rect& rect) const;
    void drawTitleInRect(QImage& canvas, const platform::Rect& rect, const QFont& font) const;

private:
    bool m_isMouseDown = false;
    bool m_isMouseEntered = false;
};

class ZAMRecentFileMenuButtonCell : public ZAMMenuButtonCell {
public:
    platform::Rect checkMarkRect(const platform::Rect& frame) const override;

protected:
    platform::Color backgroundColor() const override;
    platform::Color titleColor() const override;
};

// A row with a picture and a title of a tool-bar sub-panel.
class ZAMSubPanelMenuButtonCell : public ZAMRecentFileMenuButtonCell {
public:
    bool small = false;

    virtual double imageOffsetX() const { return 0.0; }
    virtual double imageOffsetY() const { return 0.0; }
    virtual double leftMargin() const { return 0.0; }
    virtual double rightMargin() const { return 0.0; }
    virtual double imageWidth() const { return image ? image->size().width : 0.0; }
    double titleLeftMargin() const;
    virtual double titleRightMargin() const { return rightMargin() + 15; }
    virtual platform::Size checkedImageSize() const { return platform::Size(kCheckMarkSize, kCheckMarkSize); }
    QFont attributesFont() const override;
    platform::Rect checkMarkRect(const platform::Rect& frame) const override;
    // The picture's rectangle in the control.
    virtual platform::Rect imageRect() const;

    void drawBezelWithFrame(QImage& canvas, const platform::Rect& frame) const override;
    void drawImageWithFrame(QImage& canvas, const platform::Rect& frame) const override;
    platform::Rect drawTitleWithFrame(QImage& canvas, const platform::Rect& frame) const override;
    // Plus-darker while highlighted or on, else source-over.
    void internalDrawImage(QImage& canvas, const platform::Image& picture, const platform::Rect& rect) const;

protected:
    virtual double titleGap() const { return 9.0; }
};

// A row of the capture menu: its picture always at (20, 0, 40, 40).
class ZAMCaptureMenuButtonCell : public ZAMSubPanelMenuButtonCell {
public:
    double imageOffsetX() const override { return 20.0; }
    double leftMargin() const override { return 20.0; }
    double rightMargin() const override { return 20.0; }
    double imageWidth() const override { return 40.0; }
    platform::Rect imageRect() const override;
};

// A row of the mode menu, small or standard, with its separator.
class ZAMModeMenuButtonCell : public ZAMSubPanelMenuButtonCell {
public:
    double imageOffsetX() const override { return small ? 33.0 : 41.0; }
    double leftMargin() const override { return small ? 33.0 : 41.0; }
    double imageWidth() const override { return small ? 32.0 : 40.0; }
    double titleRightMargin() const override { return rightMargin() + (small ? 25 : 30); }
    platform::Size checkedImageSize() const override { return small ? platform::Size(32, 32) : platform::Size(40, 40); }
    // The separator: (31, 0, 1, 32) small, (39, 0, 1, 40) standard.
    platform::Rect separatorRect() const;
    void drawBezelWithFrame(QImage& canvas, const platform::Rect& frame) const override;

protected:
    double titleGap() const override { return small ? 5.0 : 9.0; }
};
