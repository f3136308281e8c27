#pragma once

// The backgrounds of the tool bars, panels and menus: the stretched picture view, the two panel
// backgrounds built on it, and the rounded rectangle of the menus. Each draws into a picture of its
// size (picture()) in its own coordinates (origin top left, y down), which its widget paints.
// Main thread only.

#include "04_Quillan/CursorController/ZAMVirtualHIDMouseObserving.h"

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/PenAwareNode.h"

#include <QWidget>

#include <functional>
#include <optional>

// A view that draws its whole picture stretched over its bounds, source-over; nothing without one.
class ZAMToolBarImageView : public QWidget, public platform::PenAwareNode {
public:
    // The view's own answers, not the widget's.
    using platform::PenAwareNode::isHidden;
    using platform::PenAwareNode::setHidden;
    using platform::PenAwareNode::window;
    ZAMToolBarImageView();

    const std::optional<platform::Image>& image() const { return m_image; }
    // Does not redraw by itself: the view is redrawn when it is next marked for display.
    void setImage(std::optional<platform::Image> image) { m_image = std::move(image); }
    QImage picture() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    virtual void drawRect(QPainter& painter) const;

private:
    std::optional<platform::Image> m_image;
};

// The pen settings panel's background: its picture and a vertical line.
class ZAMPenSettingsBackgroundView : public ZAMToolBarImageView {
public:
    bool sizeFlg() const { return m_sizeFlg; }
    void setSizeFlg(bool small) { m_sizeFlg = small; }
    // (60, 9, 1, 120), or (47, 7, 1, 96) for the small tool bar, in its unflipped coordinates.
    platform::Rect lineRect() const;

protected:
    void drawRect(QPainter& painter) const override;

private:
    bool m_sizeFlg = false;
};

// The toolbox panel's background: a pen or system press on it closes the capture and recent-files
// menus and starts no tracking.
class ZAMToolBoxBackgroundView : public ZAMToolBarImageView, public ZAMVirtualHIDMouseObserving {
public:
    // Closes the capture menu and the recent-files menu (their shared controllers); none until the
    // menus exist.
    void setCloseMenus(std::function<void()> closeMenus) { m_closeMenus = std::move(closeMenus); }

    std::uint32_t answeredOperations() const override { return PenLeftDown | ChangeToArrow; }
    bool hitTestLocation(ZAMVirtualHIDMouse& pen, platform::Point location) override;
    void penLeftDown(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    bool changeToArrow(ZAMVirtualHIDMouse&) override { return true; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void closeMenus() const;
    std::function<void()> m_closeMenus;
};

// A rounded rectangle filled with its colour, with an optional 1-point frame.
class ZAMRoundedRectView : public QWidget, public platform::PenAwareNode {
public:
    // The view's own answers, not the widget's.
    using platform::PenAwareNode::isHidden;
    using platform::PenAwareNode::setHidden;
    using platform::PenAwareNode::window;
    ZAMRoundedRectView();

    platform::Color color = platform::Color::whiteColor();
    std::optional<platform::Color> frameColor;
    double radius = 0.0;

    QImage picture() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    virtual void drawRect(QPainter& painter) const;
};
