#pragma once

// The spotlight window: a clear window over the whole target frame that holds the spotlight view
// and a close button. Pens go to the view, never to the window; the window stays on the target
// frame's origin. Each showing starts from the default spot in the shape of the setting
// "SpotlightShape". One shared instance, made on first use and released with the other shared
// windows. Main thread only.

#include "04_Quillan/ToolBar/ZAMPresentationWindowController.h"
#include "04_Quillan/ToolBar/ZAMSpotlightView.h"

class ZAMSpotlightWindowController : public ZAMPresentationWindowController {
public:
    static constexpr int kUsageEvent = 20;
    static constexpr double kCloseButtonSide = 40.0;
    static constexpr double kCloseButtonMargin = 24.0;

    static ZAMSpotlightWindowController& sharedWindowController();
    // The shared controller when it was made; none otherwise.
    static ZAMSpotlightWindowController* existingSharedWindowController();
    static void releaseSharedWindowController();

    explicit ZAMSpotlightWindowController(std::shared_ptr<ZAMPresentationToolServices> services = nullptr);
    ~ZAMSpotlightWindowController() override;

    ZAMBorderlessWindow& windowObject() const { return zamWindow(); }
    ZAMSpotlightView& spotlightView() const { return *m_spotlightView; }

    void showWindow(ZAMActionSender* sender);
    // The view takes the shape of the setting.
    void loadShape();
    // The window keeps the target frame's origin.
    void windowDidMove() override;

private:
    void windowDidLoad();
    void layoutViews();

    std::unique_ptr<ZAMSpotlightView> m_spotlightView;
};
