#pragma once

// The title strip across the top 26 points of the target frame in full-screen whiteboard mode: the
// document's title and the button that switches to the whiteboard window. One shared instance.
// The title view itself (application icon and title field) belongs to the tool bar's family; a
// plain title view stands in here until it exists. Main thread only.

#include "04_Quillan/Window/ZAMEditWindowViews.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include <memory>
#include <string>

// The view of the title-bar window: the document title on the tool bar's background.
class ZAMDocumentTitlebarView : public ZAMWidgetView {
public:
    using ZAMWidgetView::ZAMWidgetView;
    bool isFlipped() const override { return true; }
    const std::string& titleString() const { return m_title; }
    void setTitleString(const std::string& title);
    // Builds the view's contents.
    void setupTitlebarView() {}

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    std::string m_title;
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
    ZAMDocumentTitlebarView& titlebarView() const { return *m_titlebarView; }

    void showWindow() { window().orderFront(); }
    void orderOut() { window().orderOut(); }
    // The top 26 points of the target frame.
    void updateTitlebarSize();

private:
    void windowDidLoad();

    std::unique_ptr<ZAMBorderlessWindow> m_window;
    std::unique_ptr<ZAMDocumentTitlebarView> m_titlebarView;
};
