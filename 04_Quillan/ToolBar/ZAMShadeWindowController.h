#pragma once

// The screen shade: a black cover with a 20-point dark-grey border over the target frame, at level
// 31 and 0.9 alpha, that pens and the system mouse shrink by its borders and move by its inside
// (its centre kept on the target frame, never smaller than 100 x 100). The shade stays where its
// own drags left it, is left out of screen captures and closes when the screens change; each
// showing covers the whole target frame again. One shared instance, made on first use and
// released with the other shared windows. Main thread only.

#include "04_Quillan/ToolBar/ZAMPresentationWindowController.h"
#include "04_Quillan/ToolBar/ZAMResizableBorderlessWindow.h"
#include "04_Quillan/Window/ZAMEditWindowViews.h"

#include <memory>

// The cover: dark grey, black inside the border. System presses go to the window.
class ZAMShadeView : public ZAMWidgetView {
public:
    static constexpr double kBorderWidth = 20.0;
    explicit ZAMShadeView(const platform::Rect& frame) : ZAMWidgetView(frame) {}
    bool isFlipped() const override { return true; }

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ZAMResizableBorderlessWindow* resizableWindow() const;
};

class ZAMShadeWindowController : public ZAMPresentationWindowController {
public:
    static constexpr int kUsageEvent = 19;
    static constexpr std::int32_t kBorderBand = 20;
    static constexpr std::int32_t kMinimumSide = 100;
    static constexpr double kCloseButtonSide = 32.0;
    static constexpr double kCloseButtonMargin = 28.0;

    static ZAMShadeWindowController& sharedWindowController();
    // The shared controller when it was made; none otherwise.
    static ZAMShadeWindowController* existingSharedWindowController();
    static void releaseSharedWindowController();

    explicit ZAMShadeWindowController(std::shared_ptr<ZAMPresentationToolServices> services = nullptr);
    ~ZAMShadeWindowController() override;

    ZAMResizableBorderlessWindow& windowObject() const;
    ZAMShadeView& shadeView() const { return *m_shadeView; }

    void showWindow(ZAMActionSender* sender);
    // The whole target frame, also as the latest frame.
    void setDefault();
    // Outside its own drags the shade goes back to its latest frame.
    void windowDidMove() override;

private:
    void windowDidLoad();
    void layoutViews();

    std::unique_ptr<ZAMShadeView> m_shadeView;
};
