#pragma once

// What the presentation aids (spotlight, screen shade, loupe, about panel) use of the running
// application: the screen manager's target frame and arrangement, the target screen, the spotlight
// shape setting, the pen mode and activation, the sub-panels and graphic menu, the usage records.
// Every default reaches the running application; tests override them. Main thread only.

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform {
class Window;
}

class ZAMPresentationToolServices {
public:
    virtual ~ZAMPresentationToolServices() = default;

    // The screen manager's target frame (screen coordinates) and that frame moved to the origin.
    virtual platform::Rect targetFrame() const;
    virtual platform::Rect sizeRect() const;
    // 0 first screen, 1 second screen to its right, 2 both side by side.
    virtual std::int32_t displayArrangement() const;
    // The frame of the application's target screen; the target frame when there is none.
    virtual platform::Rect targetScreenFrame() const;
    // The setting "SpotlightShape": 0 oval, 1 rectangle.
    virtual std::int32_t spotlightShape() const;
    // 0 mouse, 1 single pen, 2 multi pen.
    virtual int penMode() const;
    virtual bool isApplicationActive() const;
    virtual void closeZAMSubPanel();
    virtual void closeGraphicMenu();
    virtual void activateZAM();
    // One count of the usage record's single counter.
    virtual void measureControlUsageCountForSingle(int eventType);

    // --- Panels and alerts ---------------------------------------------------------------------
    // Centres the window on the application's target screen (ZAMScreenManager::centering 0).
    virtual void centerOnTargetScreen(platform::Window& window);
    // The frame of the screen that holds the window; the target frame when none does.
    virtual platform::Rect screenFrameOfWindow(const platform::Window& window) const;
    // The frame of the application's target screen; none without screens.
    virtual std::optional<platform::Rect> targetScreen() const;
    // Another window of the application becomes key.
    virtual void makeActiveWindowKeyWindow(const platform::Window* avoid);
    virtual bool hasCameraWindowFocus() const;
    virtual void setHasCameraWindowFocus(bool focus);
    // The text of the key in the application's table; in the named table of the resources, with
    // the value when that table lacks the key.
    virtual std::string localizedString(const std::string& key) const;
    virtual std::string localizedStringFromTable(
        const std::string& key, const std::string& table, const std::string& value) const;
    // The picture of the resources; none when it is missing.
    virtual std::optional<platform::Image> imageNamed(const std::string& name) const;
};

// The close button picture of the spotlight and the shade: a white cross on a dark grey disc,
// lighter while pressed.
platform::Image presentationCloseButtonPicture(double side, bool pressed);
