#pragma once

// The title strip across the top 26 points of the target frame in full-screen whiteboard mode: the
// document's title and the button that switches to the whiteboard window. One shared instance.
// The title view itself (application icon and title field) belongs to the tool bar's family.
// Main thread only.

#include "04_Quillan/Window/ZAMEditWindowViews.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include <functional>
#include <memory>
#include <string>

// The view of the title-bar window as the window controller uses it. The tool bar's family makes
// the real one (ZAMDocumentTitlebarView) through the installed maker; without one a plain view
// shows the title.
class ZAMDocumentTitlebarViewing : public ZAMWidgetView {
public:
    using ZAMWidgetView::ZAMWidgetView;
    bool isFlipped() const override { return true; }
    virtual void setTitleString(const std::string& title) = 0;
    // Builds the view's contents, once, when the window has loaded.
    virtual void setupTitlebarView() = 0;
};

class ZAMDocumentTitleBarWindowController {
public:
    static constexpr double kHeight = 26.0;

    static ZAMDocumentTitleBarWindowController& sharedWindowController();
    static void releaseSharedWindowController();

    ZAMDocumentTitleBarWindowController();
    ~ZAMDocumentTitleBarWindowController();
    ZAMDocumentTitleBarWindowController(const ZAMDocumentTitleBarWindowController&) = delete;
    ZAMDocumentTitleBarWindowController& operator=(const ZAMDocumentTitleBarWindowController&) = delete;

    ZAMBorderlessWindow& windowObject() const { return *m_window; }
    platform::Window& window() const { return m_window->window(); }
    ZAMDocumentTitlebarViewing& titlebarView() const { return *m_titlebarView; }

    using TitlebarViewMaker = std::function<std::unique_ptr<ZAMDocumentTitlebarViewing>(const platform::Rect& frame)>;
    // The maker of the title views of controllers made from now on; none: the plain view.
    static void setTitlebarViewMaker(TitlebarViewMaker maker);

    void showWindow() { window().orderFront(); }
    void orderOut() { window().orderOut(); }
    // The top 26 points of the target frame.
    void updateTitlebarSize();

private:
    void windowDidLoad();

    std::unique_ptr<ZAMBorderlessWindow> m_window;
    std::unique_ptr<ZAMDocumentTitlebarViewing> m_titlebarView;
};
