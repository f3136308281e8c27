#pragma once

// What a shield shows. With a compositing manager a shield is its colour, which the desktop blends
// at the window's alpha. Without one X11 shows every window opaque whatever its alpha, and a clear
// one black: a dimming shield would black the screen out. It shows instead a picture of the screen
// taken as it opens with its colour laid over it at its alpha, so that what lies below stays
// recognisable, and it still takes the input as before. A clear shield (alpha 0) shows nothing
// there: its window's shape is empty, and the input falls on what lies below (a dialog's clear sheet
// host lies over the dimming shield of its pair, which swallows it).
//
// The picture is a grab of the screen just before the shield shows: nothing is ordered out and
// nothing waits, so our own windows below the shield are in it as they show, no-capture mark or not;
// where our windows that stand above the shield (pens' cursors, tool bars) covered our windows
// below, those are drawn in instead. One grab per opening: a shield that opens within
// kPictureReuseTime after a shield with a picture went takes that picture again, since the windows
// below may not have repainted yet where the other stood. While the shield is up our own windows
// below it are drawn again into the picture whenever they repaint (a page whose background changes
// under the background chooser), coalesced to one redraw per turn of the run loop.
//
// The looks follow a compositing manager that arrives or leaves while the shield is up. A dimming
// shield that opened with one has no picture when it leaves: the shields are ordered out for
// kRepaintWait while the windows below repaint, and the grab is taken then. Main thread only.

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TimerScheduler.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QRegion>

#include <chrono>
#include <memory>
#include <vector>

class ZAMBorderlessWindow;

namespace platform {
class Window;
class WindowSystem;
} // namespace platform

class ZAMShieldBackdrop final : public QObject {
public:
    static constexpr std::chrono::milliseconds kPictureReuseTime {500};
    static constexpr std::chrono::milliseconds kRepaintWait {200};

    // Made before the window shows: a dimming shield without a compositing manager takes its
    // picture now.
    ZAMShieldBackdrop(ZAMBorderlessWindow& window, const platform::Color& color, double alpha);
    ~ZAMShieldBackdrop() override;
    ZAMShieldBackdrop(const ZAMShieldBackdrop&) = delete;
    ZAMShieldBackdrop& operator=(const ZAMShieldBackdrop&) = delete;

    // A clear shield dims nothing.
    bool isClear() const { return m_clear; }
    // Whether the shield shows its picture (it dims and no compositing manager runs).
    bool showsPicture() const { return m_showsPicture; }
    // Pictures of the screen alive: held by shields or kept for reuse.
    static int pictureCount();

    struct Picture;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The looks for the desktop as it is now: the picture or the plain colour, the empty shape or
    // none.
    void applyLooks();
    void setPicture(std::shared_ptr<const Picture> picture);
    // The picture's place in the window's content (y down).
    QRect pictureRectInWindow() const;
    // Our visible windows below the shield, back to front.
    std::vector<platform::Window*> windowsBelow() const;
    // A fresh picture: what our windows above the shield covered of our windows below is drawn in.
    void leaveOutWindowsAbove();
    // Our windows below the shield that repainted are drawn again into the picture.
    void noteRepaintBelow(const QWidget& topLevel);
    void redrawBelow();
    // The dimmed picture within the rectangle of the content, from the composed one.
    void dimInto(const QRect& rect);
    void paintContent(QWidget& content, const QRegion& region);
    // Every dimming shield up without a picture takes one, with the shields ordered out meanwhile.
    static void takeMissingPictures();

    ZAMBorderlessWindow& m_window;
    platform::WindowSystem& m_system;
    platform::Color m_color;
    double m_alpha = 0.0;
    bool m_clear = false;
    bool m_showsPicture = false;
    std::shared_ptr<const Picture> m_picture;
    // The picture with our windows below drawn in again as they repaint, and that dimmed.
    QImage m_composed;
    QPixmap m_dimmed;
    QRegion m_dirtyBelow;
    std::unique_ptr<platform::Timer> m_redraw;
    platform::NotificationCenter::Token m_observation = 0;
};
