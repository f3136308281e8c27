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
// What our windows leave on the screen (a window hidden, moved or resized) is stale in a picture
// taken less than kRepaintWait later, or taken before: the screen below them repaints only then.
// Such an area is taken again: every dimming shield lets it through (its window's shape leaves it
// out) until kRepaintWait after the last change there, when the screen is grabbed there and the
// shields close over it again. A clear window of ours that turns see-through (the whiteboard become
// the annotation layer) leaves what it covers so too, but only once it has repainted, which a slow
// machine does late, after the shield took its picture: until then its place counts as left just
// now, and its repaint then, and those for a while after, are taken from the screen rather than drawn
// in, kRepaintWait after the repaint is done and the window's shape has followed it. A Watch records
// what our windows leave; the shield services keep one from the program's start, so that a shield
// knows what changed just before it opened.
//
// The looks follow a compositing manager that arrives or leaves while the shield is up. A dimming
// shield that opened with one has no picture when it leaves: it lets the whole screen through for
// kRepaintWait, then takes its picture. Nothing here waits in a nested run loop. Main thread only.

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TimerScheduler.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRegion>

#include <chrono>
#include <memory>
#include <optional>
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
    class Watch;
    // The watch of our windows, made when none is alive; the shields hold it while they live.
    static std::shared_ptr<Watch> watchOurWindows();
    // A clear window of ours now lets what lies below it show where it showed a page (the whiteboard
    // become the annotation layer): the pictures have the page, and its repaints cannot be drawn in
    // over them for a while.
    static void noteTurnedSeeThrough(const QWidget& topLevel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The backdrops alive, in the order they were made.
    static const std::vector<ZAMShieldBackdrop*>& alive();
    // A compositing manager arrived or left.
    void compositingChanged();
    // The looks for the desktop as it is now: the picture or the plain colour, the empty shape or
    // none.
    void applyLooks();
    void setPicture(std::shared_ptr<const Picture> picture);
    // The picture's place in the window's content (y down).
    QRect pictureRectInWindow() const;
    // Our visible windows below the shield, back to front.
    std::vector<platform::Window*> windowsBelow() const;
    // What our windows above the shield cover of our windows below within the area (window
    // coordinates) is drawn in from those below.
    void leaveOutWindowsAbove(const QRegion& within);
    // Whether the top-level widget is one of our windows below the shield.
    bool isBelow(const QWidget& topLevel) const;
    // Our windows below the shield that repainted are drawn again into the picture.
    void noteRepaintBelow(const QWidget& topLevel);
    void redrawBelow();
    // The dimmed picture within the rectangle of the content, from the composed one.
    void dimInto(const QRect& rect);
    void paintContent(QWidget& content, const QRegion& region);
    // The window's frame in the coordinates of Qt's desktop (y down), and a rectangle of those in
    // screen coordinates.
    QRect globalFrame() const;
    platform::Rect screenRectOfGlobal(const QRect& global) const;
    // The window's shape: whole, or less the areas waiting to be taken again.
    void applyShape(QWidget& top);
    // The screen grabbed within `grabbed` (Qt's desktop coordinates) after `stale` was let through:
    // a shield without a picture takes it, one with a picture takes the stale part of it.
    void takeAgain(const QImage& grab, const QRect& grabbed, const QRegion& stale);

    ZAMBorderlessWindow& m_window;
    platform::WindowSystem& m_system;
    platform::Color m_color;
    double m_alpha = 0.0;
    bool m_clear = false;
    bool m_showsPicture = false;
    std::shared_ptr<Watch> m_watch;
    std::shared_ptr<const Picture> m_picture;
    // When the picture last showed the whole screen below as it was (on the watch's clock).
    std::chrono::steady_clock::time_point m_takenAt;
    // The picture with our windows below drawn in again as they repaint, and that dimmed.
    QImage m_composed;
    QPixmap m_dimmed;
    QRegion m_dirtyBelow;
    std::unique_ptr<platform::Timer> m_redraw;
    platform::NotificationCenter::Token m_observation = 0;
};

// Records the areas of the screen that our windows leave (hidden, moved or resized; shields,
// cursors and tool tips aside) for a while, and takes stale areas again for the shields: it lets
// them through every dimming shield until kRepaintWait after their last change, then grabs the
// screen there. Areas are in the coordinates of Qt's desktop (y down).
class ZAMShieldBackdrop::Watch final : public QObject {
public:
    using Time = std::chrono::steady_clock::time_point;

    Watch();
    ~Watch() override;
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // The time on the main timer scheduler's clock.
    static Time now();
    // What our windows left since the time, and where a window turned see-through still shows what it
    // showed before: it has not repainted since, however long ago it turned.
    QRegion leftSince(Time time) const;
    // The clear window turned see-through: what it covers is stale until it has repainted.
    void noteSeeThrough(const QWidget& topLevel);
    // Whether what shows where the window repaints is the screen below it: it turned see-through and
    // has not repainted yet, or did so less than a while ago.
    bool repaintsSeeThrough(const QWidget& topLevel) const;
    // The area waits to be taken again (a picture-less shield's whole frame, what our windows left),
    // kRepaintWait after it last changed but at the latest kPictureReuseTime after the first area that
    // waits; `fromNow` waits the whole kRepaintWait from now whatever waits already (a window of ours has
    // just drawn its new look there).
    void takeAgain(const QRegion& area, bool fromNow = false);
    // The areas waiting to be taken again, which the dimming shields let through meanwhile.
    const QRegion& stale() const { return m_stale; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Our window left the area (or came there): the pictures shown now have it as it was.
    void noteLeft(const QRegion& area);
    void takeStaleNow();

    // A window turned see-through, and when it first repainted since.
    struct SeeThrough {
        QPointer<const QWidget> window;
        std::optional<Time> repainted;
    };
    // Its first repaint since it turned is noted.
    void noteRepaint(const QWidget& topLevel);

    std::vector<std::pair<QRegion, Time>> m_left;
    std::vector<SeeThrough> m_seeThrough;
    QRegion m_stale;
    Time m_firstStale;
    std::unique_ptr<platform::Timer> m_retake;
};
