#pragma once

#include "platform/foundation/NotificationCenter.h"

#include <QObject>
#include <QPointer>
#include <QRegion>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

class QTimer;
class QWidget;

namespace platform {

class Window;
class WindowSystem;

// Keeps a clear window's shape to what it draws while no compositing manager shows clear windows:
// the X server then drops the alpha and shows black wherever the window draws nothing, so the
// window's bounding shape is cut down to its drawn pixels (alpha kDrawnAlpha and more). The paint
// events of the window's widgets tell which areas changed; once per turn of the event loop those
// areas of the window's backing store (what was just painted, never the whole window again) are
// read back and the shape follows: drawing only added sends the added rectangles, anything taken
// away sends the whole shape. With a compositing manager the window is unshaped. It follows the
// window system's news of a compositing manager arriving or leaving.
//
// A shaped window lets presses through where it draws nothing. Where the window must take presses
// over the whole of itself (a layer drawn on over the desktop), it holds the pointer while shaped
// and shown and not transparent for input: an active grab that leaves the program's own windows
// their events and brings the presses on other programs' windows to this one. The hold is taken
// again as the window draws and every little while, so that whatever ended it, it comes back.
class DrawnWindowShape : public QObject {
public:
    static constexpr int kDrawnAlpha = 64;

    // Follows the window's widget; none when the window has none (in-memory windows).
    static std::unique_ptr<DrawnWindowShape> follow(Window& window);
    DrawnWindowShape(QWidget& window, WindowSystem& system);
    ~DrawnWindowShape() override;
    DrawnWindowShape(const DrawnWindowShape&) = delete;
    DrawnWindowShape& operator=(const DrawnWindowShape&) = delete;

    // Whether the window is shaped (no compositing manager runs).
    bool isShaping() const { return m_shaping; }
    // The shape in the window's coordinates, as last applied; empty while unshaped.
    QRegion shape() const;
    // The whole window is read back at the next turn (its look changed as a whole).
    void setNeedsUpdate();
    // Reads back what is pending now rather than at the next turn.
    void updateNow();

    // An area of the window (its coordinates) that stays in the shape whatever is drawn there: parts
    // that draw nothing yet must take presses (a window's resize bands).
    void setKeptArea(const QRegion& area);

    void setHoldsPointer(bool hold);
    bool isHoldingPointer() const { return m_holding; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void compositingChanged();
    void noteChanged(const QRegion& area);
    // The drawn pixels of the area, from the backing store.
    QRegion drawnIn(const QRegion& area);
    // Sends the rectangles to add (`unite`), else the whole shape.
    void sendShape(const QRegion& rectangles, bool unite);
    void sendWholeShape() { sendShape(QRegion(), false); }
    void updatePointerHold();

    QPointer<QWidget> m_window;
    WindowSystem& m_system;
    NotificationCenter::Token m_observer = 0;
    std::unique_ptr<QTimer> m_turn;
    std::unique_ptr<QTimer> m_holdRetry;
    bool m_shaping = false;
    bool m_wantsHold = false;
    bool m_holding = false;
    // The window draws into a picture of the shape's own: its paint events are not news.
    bool m_rendering = false;
    QRegion m_pending;
    // The shape in tiles of kTileSize pixels, by column and row: a change looks at the tiles it
    // touches only, however much the window draws elsewhere.
    static constexpr int kTileSize = 128;
    std::map<std::pair<int, int>, QRegion> m_tiles;
    QRegion m_keptArea;
    // The native window the shape was last sent to.
    std::uint32_t m_shapedWindow = 0;
};

} // namespace platform
