#pragma once

// A web page in a borderless panel above or below the canvas of a page. In editable mode the
// window grows a 60-point title strip with an address field that pens drag, and a resize corner;
// while the main frame loads, a translucent progress window covers it. The web view is reached
// through ZAMWebView, so tests script it; the application has no web engine yet, so production
// windows get a blank view (nothing creates web windows). Main thread only.

#include "04_Quillan/Window/ZAMEditWindowViews.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include <QLineEdit>
#include <QProgressBar>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class ZAMWebWindow;

// What the web window hears of its view's loads (the main frame's and its resources').
class ZAMWebViewDelegate {
public:
    virtual ~ZAMWebViewDelegate() = default;
    virtual void didStartProvisionalLoad() = 0;
    virtual void didFailProvisionalLoad() = 0;
    virtual void didFinishLoad() = 0;
    virtual void didFailLoad() = 0;
    // A resource is requested; answers its identifier.
    virtual std::int32_t identifierForInitialRequest() = 0;
    virtual void willSendRequest() = 0;
    virtual void didFinishLoadingResource() = 0;
    virtual void didFailLoadingResource() = 0;
};

// The platform's web view as the web window uses it.
class ZAMWebView {
public:
    virtual ~ZAMWebView() = default;
    virtual QWidget& widget() = 0;
    virtual void setDelegate(ZAMWebViewDelegate* delegate) = 0;
    virtual void loadURL(const std::string& url) = 0;
    virtual std::string mainFrameURL() const = 0;
    virtual void setScrollingEnabled(bool enabled) = 0;
};

class ZAMWebProgressWindow {
public:
    explicit ZAMWebProgressWindow(const platform::Rect& contentRect);
    ZAMBorderlessWindow& windowObject() { return m_window; }
    platform::Window& window() { return m_window.window(); }
    void setProgressValue(double value);
    double progressValue() const { return m_value; }

private:
    ZAMBorderlessWindow m_window;
    QProgressBar m_indicator;
    double m_value = 0;
};

class ZAMWebWindow : public ZAMWebViewDelegate {
public:
    static constexpr double kTitleHeight = 60.0;
    using WebViewMaker = std::function<std::unique_ptr<ZAMWebView>()>;
    // The maker of the windows' web views; none: a blank view.
    static void setWebViewMaker(WebViewMaker maker);

    explicit ZAMWebWindow(const platform::Rect& contentRect);
    ~ZAMWebWindow() override;
    ZAMWebWindow(const ZAMWebWindow&) = delete;
    ZAMWebWindow& operator=(const ZAMWebWindow&) = delete;

    ZAMBorderlessWindow& windowObject() { return m_window; }
    platform::Window& window() { return m_window.window(); }
    ZAMWebView& webView() const { return *m_webView; }

    void setUrl(const std::string& url);
    bool isEditableMode() const { return m_editableMode; }
    void setEditableMode(bool editable);
    bool canBecomeKeyWindow() const { return m_urlField != nullptr; }

    void showProgressbar();
    void hideProgressbar();
    void updateResourceStatus();
    ZAMWebProgressWindow* progressWindow() const { return m_progressWindow.get(); }
    ZAMTitlebarView* titleBar() const { return m_titleBar.get(); }
    ZAMResizeView* resizeBox() const { return m_resizeBox.get(); }

    void didStartProvisionalLoad() override;
    void didFailProvisionalLoad() override { hideProgressbar(); }
    void didFinishLoad() override { hideProgressbar(); }
    void didFailLoad() override { hideProgressbar(); }
    std::int32_t identifierForInitialRequest() override { return m_resourceCount++; }
    void willSendRequest() override { updateResourceStatus(); }
    void didFinishLoadingResource() override;
    void didFailLoadingResource() override;

private:
    void setWindowEditable(bool editable);

    ZAMBorderlessWindow m_window;
    std::unique_ptr<ZAMWebView> m_webView;
    std::unique_ptr<platform::PenAwareNode> m_webViewNode;
    std::unique_ptr<QLineEdit> m_urlField;
    std::unique_ptr<ZAMTitlebarView> m_titleBar;
    std::unique_ptr<ZAMResizeView> m_resizeBox;
    bool m_editableMode = false;
    std::unique_ptr<ZAMWebProgressWindow> m_progressWindow;
    std::int32_t m_resourceCount = 0;
    std::int32_t m_resourceFailedCount = 0;
    std::int32_t m_resourceCompletedCount = 0;
};
