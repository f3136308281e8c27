#pragma once

// The screen manager: which of the three display arrangements is in force (0 the first screen
// alone, 1 the screen to its right, 2 both side by side), the resulting target frame in which tool
// bars, edit windows, shields and captures are laid out, the reaction to the system's screen
// changes (with at most one screen-change alert at a time), and window placement helpers.
// Arrangements 1 and 2 need a screen of exactly the first screen's size, bottom edge at the same
// height and left edge at the first screen's right edge; the wanted arrangement is a setting.
// Screens come from platform::ScreenProvider::shared(); the application object and its delegate
// are reached through QuillanApplicationClass. Main thread only, except frame().

#include "04_Quillan/Graphic/ZAMText.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Window.h"

#include <cstdint>
#include <memory>
#include <mutex>

class ZAMPreferenceManager;

class ZAMScreenManager : public ZAMScreenFrameProviding {
public:
    // Placements of centering.
    enum Placement : int { kTargetScreen = 0, kTargetFrame = 1, kFirstScreen = 2 };

    // The shared manager, made on first use over the shared settings model.
    static ZAMScreenManager& sharedManager();
    // Makes the manager the shared one (none: the next use makes one) and starts it.
    static void setSharedManager(std::unique_ptr<ZAMScreenManager> manager);

    explicit ZAMScreenManager(ZAMPreferenceManager& preferences);
    ~ZAMScreenManager() override;
    ZAMScreenManager(const ZAMScreenManager&) = delete;
    ZAMScreenManager& operator=(const ZAMScreenManager&) = delete;

    // The target frame, read and written whole; any thread.
    platform::Rect frame() const override;
    void setFrame(const platform::Rect& frame);
    std::int32_t displayArrangement() const { return m_displayArrangement; }
    void setDisplayArrangement(std::int32_t arrangement) { m_displayArrangement = arrangement; }
    int screenDidChangeAlertCount() const { return m_screenDidChangeAlertCount; }

    platform::Rect sizeRect() const;
    platform::Point locationInFrame(platform::Point point) const;
    platform::Rect convertToScreen(const platform::Rect& rect) const;
    platform::Point upperLeftOriginToScreen(const platform::Rect& rect) const;
    platform::Rect targetScreenFrame(std::int32_t arrangement) const;
    std::int32_t targetScreenFrom(std::int32_t wanted) const;
    std::int32_t targetScreenFromSetting() const;
    bool isValidDisplayArrangement(std::int32_t arrangement) const;
    // Recomputes the target frame from the arrangement in force; YES when it changed.
    bool updateFrame();
    void updateScreenIfNeed(bool showAlerts);
    void screenDidChange(const platform::Notification& notification);
    void didAlertScreenResolutionDidChange();
    void didAlertInvalidDisplayArrangement(int checkBoxState);

    // Moves the window (size unchanged) inside the target frame when it passes an edge; a window
    // larger than the frame sits at its left or bottom edge.
    void moveInsideScreenIfNeeds(platform::Window& window) const;
    void centering(platform::Window& window, int placement) const;
    platform::Rect visibleFrame() const;

private:
    // The creation steps that reach the application and the notification centre.
    void start();

    ZAMPreferenceManager& m_preferences;
    mutable std::mutex m_frameMutex;
    platform::Rect m_frame;
    std::int32_t m_displayArrangement = 0;
    std::int32_t m_screenDidChangeAlertCount = 0;
    std::uint32_t m_mainDisplayID = 0;
    platform::NotificationCenter::Token m_observation = 0;
    std::shared_ptr<ZAMScreenManager*> m_lifetime;
};
