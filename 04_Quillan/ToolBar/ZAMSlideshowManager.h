#pragma once

// The slideshow manager: made at launch and owned by the application delegate. The slideshow
// companion's begin and end reports show and close the slideshow tool bar (setting
// "UseSlideshowTool" 0) with the pens in mouse mode and the program's windows hidden, or (setting
// 1, in the whiteboard window) bring the whiteboard window back and switch to mouse mode. The tool
// bar's back, next and end keys are posted to whatever program is frontmost; the pointer
// commands, the pen colour and the colour reading act only on the presentation program
// "Microsoft PowerPoint" when it is frontmost and presenting, which cannot happen on this system.
//
// A pen-colour change through the program's pen menu is a sequence of synthesized clicks, moves
// and keys with waits between them; the waits are timers, so the main thread is never blocked.
// Before every click and key batch the presentation program must still be frontmost, else the
// sequence stops. Pen moves do not move the cursor while it runs; the pen mode and the cursor
// switch come back when it ends, however it ends. Main thread only.

#include "04_Quillan/App/QuillanPanelInterfaces.h"
#include "04_Quillan/ToolBar/ZAMPowerPointInfo.h"
#include "04_Quillan/ToolBar/ZAMSlideshowServices.h"

#include "platform/graphics/Color.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class ZAMSlideshowToolBarController;

// Where the presentation program's pen control lies (global display coordinates) for a slide show
// window of the bounds showing slides of the size: 50 right of the shown slide's left edge and 20
// above its bottom edge (the window origin is not added).
platform::Point ZAMPenControlLocation(const platform::Rect& windowBounds, const platform::Size& slideSize);

class ZAMSlideshowManager final : public ZAMSlideshowManaging {
public:
    explicit ZAMSlideshowManager(std::shared_ptr<ZAMSlideshowServices> services = nullptr);
    ~ZAMSlideshowManager() override;
    ZAMSlideshowManager(const ZAMSlideshowManager&) = delete;
    ZAMSlideshowManager& operator=(const ZAMSlideshowManager&) = delete;

    // ==== ZAMSlideshowManaging ===================================================================
    bool isPresentation() const override { return m_isPresentation; }
    // The location's x is the companion's location code.
    void showSlideshowToolBarWindowWithLocation(platform::Point location, platform::Point spot) override;
    void slideshowDidStart() override;
    void slideshowDidEnd() override;

    // --- Pointer commands (Command-A, Command-P, E) ------------------------------------------------
    void setCursor();
    void setPen();
    void clearAnnotation();
    // The pen colour of the index (0 to 7); `done` runs when the change has ended or did nothing.
    void setColor(const platform::Color& color, int index, std::function<void()> done = {});
    // The current pointer colour; none.
    std::optional<platform::Color> color();
    std::optional<std::string> getPowerPointVersionString();
    // The first two numbers of each; NO when either has fewer than two.
    static bool isLessThanVersion(const std::string& version, const std::string& targetVersion);
    void activatePP();
    // The script branch of the older program (version 12).
    void setPenColorForPPT2008(const platform::Color& color);

    // A pen-colour sequence is running.
    bool isApplyingColor() const { return !m_colorSequence.expired(); }
    ZAMSlideshowToolBarController& slideshowToolBarController() const { return *m_slideshowToolBarController; }
    ZAMPowerPointInfo& powerPointInfo() const { return *m_powerPointInfo; }
    ZAMSlideshowServices& services() const { return *m_services; }
    int savePenMode() const { return m_savePenMode; }

private:
    class ColorSequence;
    void sendKey(std::uint16_t keyCode, std::uint64_t flags);
    // The pen-menu sequence (the program's pen control at the point).
    void setPenColorIndex(int index, platform::Point penButtonLocation, bool forceInitCursor,
        const std::string& currentVersion, std::shared_ptr<void> restore);

    std::shared_ptr<ZAMSlideshowServices> m_services;
    bool m_slideshowBeginning = false;
    bool m_isPresentation = false;
    std::unique_ptr<ZAMSlideshowToolBarController> m_slideshowToolBarController;
    std::unique_ptr<ZAMPowerPointInfo> m_powerPointInfo;
    int m_savePenMode = 2;
    std::pair<std::uint32_t, std::uint32_t> m_psnOfPowerPoint {0, 0};
    std::weak_ptr<ColorSequence> m_colorSequence;
    std::shared_ptr<ZAMSlideshowManager*> m_lifetime;
};
