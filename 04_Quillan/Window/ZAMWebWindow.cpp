/*
 * Shows a web view in a borderless window and puts a progress window over it while a page loads.
 * The view comes from a shared maker, read once when a window is built, and reports back through
 * the delegate calls. These calls keep three counts, whose ratio sets the progress bar. Editable
 * mode adds the title strip, address field and resize corner by growing the window upwards, and
 * takes them away again by the same amount.
 */
#include "04_Quillan/Window/ZAMWebWindow.h"

#include <QPalette>

#include <cmath>

using platform::Rect;

namespace {

// A view that shows nothing and never loads.
class BlankWebView final : public ZAMWebView {
public:
    QWidget& widget() override { return m_widget; }
    void setDelegate(ZAMWebViewDelegate*) override {}
    // Kept so that mainFrameURL, and with it the address field, answers the address last asked
    // for.
    void loadURL(const std::string& url) override { m_url = url; }
    std::string mainFrameURL() const override { return m_url; }
    void setScrollingEnabled(bool) override {}

private:
    QWidget m_widget;
    std::string m_url;
};

// A static inside a function is built on first use, so a maker can be set from other static
// initialisers. It starts empty, which means blank views.
ZAMWebWindow::WebViewMaker& webViewMaker()
{
    static ZAMWebWindow::WebViewMaker maker;
    return maker;
}

void setGeometryFromFrame(QWidget& widget, const Rect& topDown)
{
    widget.setGeometry(static_cast<int>(std::lround(topDown.minX())), static_cast<int>(std::lround(topDown.minY())),
        static_cast<int>(std::lround(topDown.width())), static_cast<int>(std::lround(topDown.height())));
}

} // namespace

// --- ZAMWebProgressWindow ----------------------------------------------------------------------------------

ZAMWebProgressWindow::ZAMWebProgressWindow(const Rect& contentRect)
    : m_window(contentRect, 0, 0, true), m_indicator(m_window.contentWidget())
{
    m_window.window().setTitle("WebProgressWindow");
    if (QWidget* content = m_window.contentWidget()) {
        content->setAutoFillBackground(true);
        QPalette palette = content->palette();
        palette.setColor(QPalette::Window, QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.3f));
        content->setPalette(palette);
    }
    const double width = contentRect.width();
    // At a height of 200 the bar's top is at 200 - 98 - 18 = 84; a width of 300 leaves it 280
    // wide.
    const double height = contentRect.height();
    // (10, height / 2 - 2) from the bottom, 18 high: top-down y is height - (height / 2 - 2) - 18.
    setGeometryFromFrame(m_indicator, Rect(10, height - (height / 2 - 2) - 18, width - 20, 18));
    // The bar counts in thousandths, so a progress value of 0.375 shows as 375.
    m_indicator.setRange(0, 1000);
    m_indicator.setValue(0);
    m_indicator.setTextVisible(false);
    m_indicator.show();
}

void ZAMWebProgressWindow::setProgressValue(double value)
{
    m_value = value;
    m_indicator.setValue(static_cast<int>(std::lround(value * 1000)));
}

// --- ZAMWebWindow ------------------------------------------------------------------------------------------

void ZAMWebWindow::setWebViewMaker(WebViewMaker maker)
{
    // Only windows built after this use the new maker; the others keep the view they have.
    webViewMaker() = std::move(maker);
}

ZAMWebWindow::ZAMWebWindow(const Rect& contentRect) : m_window(contentRect, 0, 0, false)
{
    m_webView = webViewMaker() ? webViewMaker()() : std::make_unique<BlankWebView>();
    // The widget belongs to the web view, not to its Qt parent. m_webView is declared after
    // m_window and so is destroyed first, which takes the widget out of the content widget before
    // that could delete it.
    m_webView->widget().setParent(m_window.contentWidget());
    m_webViewNode = std::make_unique<platform::PenAwareNode>(&m_webView->widget());
    m_window.contentView().addSubview(*m_webViewNode);
    m_webViewNode->setFrame(Rect(0, 0, contentRect.width(), contentRect.height()));
    m_webView->widget().show();
    m_webView->setDelegate(this);
    m_webView->setScrollingEnabled(false);
}

// The progress window leaves its parent while m_window still exists, and the delegate is cleared
// before the counts and views it works on are gone. The address field must go before the title
// bar, its Qt parent, which would otherwise delete it a second time.
ZAMWebWindow::~ZAMWebWindow()
{
    hideProgressbar();
    m_webView->setDelegate(nullptr);
    m_resizeBox.reset();
    m_urlField.reset();
    m_titleBar.reset();
    m_webViewNode.reset();
}

void ZAMWebWindow::setUrl(const std::string& url)
{
    m_webView->loadURL(url);
}

void ZAMWebWindow::setEditableMode(bool editable)
{
    // Without this check a repeated call would add or remove the 60 points again. From 400 the
    // height goes to 460 and back to 400.
    if (editable == m_editableMode)
        return;
    setWindowEditable(editable);
    m_editableMode = editable;
}

void ZAMWebWindow::setWindowEditable(bool editable)
{
    const Rect frame = m_window.frame();
    const double w = frame.width();
    const double h = frame.height();
    double height = h;
    if (editable) {
        // h is the height before the change, so the strip starts right above the page.
        m_titleBar = std::make_unique<ZAMTitlebarView>(Rect(0, h, w, kTitleHeight));
        m_urlField = std::make_unique<QLineEdit>(m_titleBar.get());
        m_urlField->setGeometry(10, 10, static_cast<int>(w - 20), 20);
        m_urlField->setText(QString::fromStdString(m_webView->mainFrameURL()));
        m_urlField->show();
        m_resizeBox = std::make_unique<ZAMResizeView>(Rect(w - 16, 0, 16, 16), ZAMResizeView::BottomRight);
        m_webView->setScrollingEnabled(true);
        height = h + kTitleHeight;
    } else {
        m_urlField.reset();
        m_titleBar.reset();
        m_resizeBox.reset();
        m_webView->setScrollingEnabled(false);
        height = h - kTitleHeight;
    }
    // The origin stays, so the top edge moves; the page keeps its place at the bottom.
    const Rect webFrame = m_webViewNode->frame();
    m_window.setFrame(Rect(frame.origin, platform::Size(w, height)));
    // Read before the resize and set again after it, so the page ends with the frame it had.
    m_webViewNode->setFrame(webFrame);
    if (m_titleBar) {
        m_window.contentView().addSubview(*m_titleBar);
        m_titleBar->setFrame(Rect(0, h, w, kTitleHeight));
        m_titleBar->show();
    }
    if (m_resizeBox) {
        m_window.contentView().addSubview(*m_resizeBox);
        m_resizeBox->show();
    }
}

void ZAMWebWindow::showProgressbar()
{
    // The window's whole frame is used, so in editable mode the title strip is covered too.
    m_progressWindow = std::make_unique<ZAMWebProgressWindow>(m_window.frame());
    window().addChildWindow(m_progressWindow->window());
    m_progressWindow->window().makeKeyAndOrderFront();
}

void ZAMWebWindow::hideProgressbar()
{
    if (!m_progressWindow)
        return;
    // The link to the parent is cut before the progress window is destroyed, so the parent lists
    // no window that is gone.
    if (platform::Window* parent = m_progressWindow->window().parentWindow())
        parent->removeChildWindow(m_progressWindow->window());
    m_progressWindow->window().orderOut();
    m_progressWindow.reset();
}

void ZAMWebWindow::updateResourceStatus()
{
    // Nothing is divided before the first request. With 8 requested, 5 completed and 1 failed the
    // value is 0.75; a further request lowers it to 6 / 9.
    if (m_resourceCount > 0 && m_progressWindow)
        m_progressWindow->setProgressValue(
            static_cast<double>(m_resourceFailedCount + m_resourceCompletedCount) / m_resourceCount);
}

void ZAMWebWindow::didStartProvisionalLoad()
{
    showProgressbar();
    m_resourceCount = 0;
    m_resourceFailedCount = 0;
    m_resourceCompletedCount = 0;
}

void ZAMWebWindow::didFinishLoadingResource()
{
    ++m_resourceCompletedCount;
    updateResourceStatus();
}

void ZAMWebWindow::didFailLoadingResource()
{
    ++m_resourceFailedCount;
    updateResourceStatus();
}
