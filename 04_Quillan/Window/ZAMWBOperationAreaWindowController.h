#pragma once

// The page controls over the whiteboard: a clear, borderless window at level 26 that the edit
// window controller fits to the canvas window, with buttons to insert a picture, choose the
// background, add a page, open and close the page list and turn pages, and the page label. One
// shared instance; its buttons act on the current edit window controller. Main thread only.

#include "04_Quillan/Window/ZAMButton.h"
#include "04_Quillan/Window/ZAMEditWindowViews.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include "platform/graphics/AttributedString.h"

#include <cstdint>
#include <functional>
#include <memory>

class ZAMDocument;

// A transparent view that groups controls.
class ZAMOperationAreaView : public ZAMWidgetView {
public:
    using ZAMWidgetView::ZAMWidgetView;

protected:
    void drawRect(QPainter&, const QRectF&) override {}
};

// The page label: the attributed page number text, centred.
class ZAMPageNumberView : public ZAMWidgetView {
public:
    using ZAMWidgetView::ZAMWidgetView;
    const platform::AttributedString& attributedStringValue() const { return m_text; }
    void setAttributedStringValue(platform::AttributedString text);

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    platform::AttributedString m_text;
};

class ZAMWBOperationAreaWindowController {
public:
    static constexpr int kWindowLevel = 26;
    static constexpr int kMaxPages = 999;
    // Where the buttons go: the edit window controller's commands and the tool bar's page
    // buttons; and the document whose pages count.
    struct Actions {
        std::function<void(ZAMButton&)> insertImage;
        std::function<void(ZAMButton&)> selectBackground;
        std::function<void(ZAMButton&)> newPage;
        std::function<void(ZAMButton&)> pageListOpen;
        std::function<void(ZAMButton&)> pageListClose;
        std::function<void(ZAMButton&)> pageUp;
        std::function<void(ZAMButton&)> pageDown;
        std::function<ZAMDocument*()> whiteboardDocument;
    };

    // The shared instance, made on first use.
    static ZAMWBOperationAreaWindowController& sharedWindowController();
    // Lets the shared instance go (the application's end, tests).
    static void releaseSharedWindowController();

    ZAMWBOperationAreaWindowController();
    ~ZAMWBOperationAreaWindowController();
    ZAMWBOperationAreaWindowController(const ZAMWBOperationAreaWindowController&) = delete;
    ZAMWBOperationAreaWindowController& operator=(const ZAMWBOperationAreaWindowController&) = delete;

    void setActions(Actions actions) { m_actions = std::move(actions); }
    ZAMBorderlessWindow& windowObject() const { return *m_window; }
    platform::Window& window() const { return m_window->window(); }

    // The target frame, redisplayed when visible.
    void setDefault();
    // Placed at the target frame first when hidden, then shown.
    void showWindow();
    void fitSizeToWhiteBoardWindow(const platform::Rect& frame);
    // Where the next layout puts the controls: below the band of the area's top that the title strip
    // covers (points), the page controls away from the page list's side (0 left, else right).
    void setControlsPlacement(double coveredTop, std::int64_t pageListPosition);
    void updateNewPageButton();
    void updatePageNextPrevButton();
    void localizeControls();
    // The window takes only the pixels its controls and label draw, so clicks elsewhere reach the
    // canvas below and an X server without a compositing manager shows no black where it is clear.
    void updateWindowShape();

    ZAMOperationAreaView& pageOperationView() const { return *m_pageOperationView; }
    ZAMOperationAreaView& pagelistOperationView() const { return *m_pagelistOperationView; }
    ZAMPageNumberView& pageNumberView() const { return *m_pageNumberView; }
    ZAMButton& insertImageButton() const { return *m_insertImageButton; }
    ZAMButton& selectBGButton() const { return *m_selectBGButton; }
    ZAMButton& pageListOpenButton() const { return *m_pageListOpenButton; }
    ZAMButton& pageListCloseButton() const { return *m_pageListCloseButton; }
    ZAMButton& pagePrevButton() const { return *m_pagePrevButton; }
    ZAMButton& pageNextButton() const { return *m_pageNextButton; }
    ZAMButton& newPageButton() const { return *m_newPageButton; }

private:
    void windowDidLoad();
    void layoutViews();
    std::unique_ptr<ZAMButton> makeButton(const char* pictureName, std::function<void(ZAMButton&)> Actions::*action);

    Actions m_actions;
    double m_coveredTop = 0;
    bool m_pageListOnTheRight = false;
    std::unique_ptr<ZAMBorderlessWindow> m_window;
    std::unique_ptr<ZAMOperationAreaView> m_pageOperationView;
    std::unique_ptr<ZAMOperationAreaView> m_pagelistOperationView;
    std::unique_ptr<ZAMPageNumberView> m_pageNumberView;
    std::unique_ptr<ZAMButton> m_insertImageButton;
    std::unique_ptr<ZAMButton> m_selectBGButton;
    std::unique_ptr<ZAMButton> m_pageListOpenButton;
    std::unique_ptr<ZAMButton> m_pageListCloseButton;
    std::unique_ptr<ZAMButton> m_pagePrevButton;
    std::unique_ptr<ZAMButton> m_pageNextButton;
    std::unique_ptr<ZAMButton> m_newPageButton;
};

// The pictures of the page controls, drawn by the program: "WB_<Name>_<State>.png" (the page list's
// "PageList_<Name>_<State>.png") with the states "Normal", "Press" and "Disable".
platform::Image pageControlPicture(const std::string& name);
