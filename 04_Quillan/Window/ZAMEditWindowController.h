#pragma once

// The edit window in which a document's current page is shown and drawn on, and the windows that
// travel with it: the borderless canvas window with the canvas, the operation area with the page
// controls, the title-bar window of the full-screen whiteboard, the page list, the loupe and the
// web-page windows of the page. The controller lays them out for each operating mode (annotation
// 0 and mouse 3, full-screen whiteboard 1, whiteboard window 2), fits the page into the window,
// shows pages, follows document and display changes, keeps the windows stacked in one order, and
// carries out the edit window's commands (pages, pictures, loupe, capture helpers).
//
// One shared controller serves the whiteboard and annotation documents; the camera window makes a
// second one for annotating camera pictures, whose edit window is never shown.
//
// Geometry is in screen coordinates (origin bottom left, y up). Main thread only.

#include "04_Quillan/App/QuillanCameraInterfaces.h"
#include "04_Quillan/GraphicCanvas/GraphicCanvasServices.h"
#include "04_Quillan/Window/ZAMEditWindowInterfaces.h"
#include "04_Quillan/Window/ZAMEditWindowViews.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TimerScheduler.h"
#include "platform/ui/DrawnWindowShape.h"

#include <chrono>
#include <memory>
#include <string_view>
#include <vector>

class GraphicCanvasView;
class ShieldWindow;
class ZAMButton;
class ZAMCanvasBackgroundWidget;
class ZAMDocumentTitleBarWindowController;
class ZAMWBOperationAreaWindowController;
class ZAMWebWindow;

inline constexpr const char* GraphicCanvasUserOperationDidEndNotification =
    "GraphicCanvasUserOperationDidEndNotification";

class ZAMEditWindowController : public ZAMEditWindowShellControlling,
                                public GraphicCanvasWindowControlling,
                                public ZAMWindowZooming,
                                public std::enable_shared_from_this<ZAMEditWindowController> {
public:
    static constexpr int kFullScreenLevel = 26;
    static constexpr double kStatusHeight = ZAMStatusView::kHeight;
    // The width of the whiteboard window's resize edges.
    static constexpr double kResizeBand = 5.0;
    static constexpr double kFirstWindowWidth = 800;
    static constexpr double kFirstWindowHeight = 500;
    static constexpr std::chrono::milliseconds kLoupeResumeDelay {500};
    static constexpr std::uint64_t kMaxPages = 999;

    // The whiteboard's controller, or the camera annotation's. The services default to the
    // application's; the controller is shared, so make it with std::make_shared.
    explicit ZAMEditWindowController(
        bool cameraAnnotation = false, std::shared_ptr<ZAMEditWindowServices> services = nullptr);
    ~ZAMEditWindowController() override;
    ZAMEditWindowController(const ZAMEditWindowController&) = delete;
    ZAMEditWindowController& operator=(const ZAMEditWindowController&) = delete;

    // Installs a maker of the shared controller on ZAMDocument: the first use makes it.
    static void installSharedControllerMaker(std::shared_ptr<ZAMEditWindowServices> services = nullptr);

    // ==== Document and page (ZAMEditWindowControlling) =============================================
    ZAMDocument* document() const override { return m_document; }
    void setDocument(ZAMDocument* document) override;
    bool canChangePage() const override;
    void setZAMPage(const std::shared_ptr<ZAMPage>& page) override;
    ZAMPage* currentPage() const override { return m_page.get(); }
    void noteDocumentDidChange() override;
    void documentDidChangePageSize(ZAMDocument& document, platform::Size size) override;
    void setTitleString(const std::string& title) override;
    void setWindowTitle(const std::string& title) override;
    // The edit window shows no edited mark: the document's save question covers it.
    void setDocumentEdited(bool) override {}
    void breakUserOperation(bool breakOperation) override;
    void updatePageNumber();
    platform::Size canvasViewSize() const;
    platform::Rect visibleContentsBounds() const;
    // The operation area over the canvas window, its controls clear of the title strip and the page list.
    void fitOperationAreaToCanvasWindow();

    // ==== Shell (ZAMEditWindowShellControlling) ====================================================
    std::shared_ptr<platform::Window> window() const override;
    void resetWindowLayer() override;
    void moveInsideEditWindow(platform::Window& window) override;
    bool existLoupeWindow() const override { return m_loupeWindow != nullptr; }
    void closeLoupeWindow() override;
    void refreshPageList() override;
    void updatePageListOperationViewPosition() override;
    void updateTitlebarSize() override;
    ZAMActionTarget* menuActionTarget() const override;
    std::optional<platform::Rect> canvasWindowFrame() const override;

    // ==== Canvas (GraphicCanvasWindowControlling) ==================================================
    double drawScale() const override { return m_drawScale; }
    void setDrawScale(double scale) { m_drawScale = scale; }
    bool isCameraAnnotation() const override { return m_cameraAnnotation; }
    bool cameraAnnotation() const { return m_cameraAnnotation; }
    void setCameraAnnotationWithDrawScale(double scale);
    void showLoupeWindow() override;
    // The canvas's menu actions that the controller answers: the page and picture buttons
    // ("newPageButton:"), the document's "saveDocument:", "saveDocumentAs:" and "runPageLayout:",
    // "performMiniaturize:" and "performWindowZoom:" (on the camera annotation: of the camera window).
    void editWindowAction(std::string_view selector) override;

    // ==== Modes and appearance =====================================================================
    void switchAnnotationMode(ZAMActionSender* sender);
    void switchWhiteboardMode(ZAMActionSender* sender);
    void switchWhiteboardWindowMode(ZAMActionSender* sender);
    bool isFullscreen() const { return m_fullscreen; }
    void setFullscreen(bool fullscreen);
    bool isBackgroundTransparent() const { return m_backgroundTransparent; }
    void setBackgroundTransparent(bool transparent);
    bool isIgnoreMouseEvents() const { return m_ignoreMouseEvents; }
    // The resizable style of the edit window with its zoom button (whiteboard window only).
    bool isResizable() const;
    void setIgnoreMouseEvents(bool ignore);
    void updateBackground();

    // ==== Geometry and stacking ====================================================================
    // The page fitted into the rectangle, centred along the free axis; sets the drawing scale.
    platform::Rect calcFrameByScreenScale(const platform::Rect& rect);
    void setupCanvasWindowFrame(platform::Size pageSize);
    void fitBackgroundToCanvasWindow();
    void fixWindowFace();
    void checkWindowFrame();
    void setMaxSizeByScreenSize();
    void moveInsideWindowIfNeeds(platform::Window& window);
    void performWindowZoom(ZAMActionSender* sender);
    void performZoom(ZAMWindow& window) override;
    void updatePagelistOpenCloseButton();
    void updateWhiteboardButtonFrame();
    void saveWhiteboardWindowRect();
    void frameDidChange();
    void screenDidChange();
    platform::Size minSize() const { return m_minSize; }
    platform::Size maxSize() const { return m_maxSize; }

    // ==== Window delegate ==========================================================================
    bool windowShouldClose() const;
    void windowDidMove();
    void windowDidResize();
    void windowDidBecomeKey();
    void windowDidResignKey();
    void windowWillMove();
    void windowWillMiniaturize();
    void windowDidMiniaturize();
    void windowDidDeminiaturize();
    void updateChildWindows();
    // The resize edges of the whiteboard window (shown only there): top, bottom, left, right and
    // the bottom-right corner.
    const std::vector<std::unique_ptr<ZAMResizeView>>& resizeEdges() const { return m_resizeEdges; }

    // ==== Commands =================================================================================
    void prepareChangeTools();
    void finishCanvasOperating();
    void unselectAll();
    bool hasTextEditView() const;

    void newPageButton(ZAMActionSender* sender);
    void duplicatePageButton(ZAMActionSender* sender);
    void deletePageButton(ZAMActionSender* sender);
    void insertImageButton(ZAMActionSender* sender);
    void pageListOpenButton(ZAMActionSender* sender);
    void selectBGButton(ZAMActionSender* sender);
    void whiteboardWindowButton(ZAMActionSender* sender);
    void performZoomButton(ZAMActionSender* sender);
    void pageUpButton(ZAMActionSender* sender);
    void pageDownButton(ZAMActionSender* sender);

    void insertPage();
    void duplicatePage();
    void deletePage();
    void didConfirmDeletePage(std::int32_t result);
    void pageUpOrDown(bool up);
    void pageUp() { pageUpOrDown(true); }
    void pageDown() { pageUpOrDown(false); }
    void showPageList(ZAMActionSender* sender);
    // With this controller as sender the page list's shown flag stays set.
    void closePageList(const void* sender);

    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    void deleteAll();

    void insertImage(ZAMActionSender* sender);
    void imageFileDidSelected(int returnCode, const std::optional<std::filesystem::path>& file);
    void insertCameraImage(const platform::Image& picture);
    void closeBGSelectWindow();

    void titlebarViewWillLeftDown(const platform::Notification& notification);
    void titlebarViewDidLeftUp(const platform::Notification& notification);
    void resumeLoupeRefresh();
    bool loupeResumePending() const { return m_loupeResumeTimer != nullptr; }

    void hideNoCaptureWindows();
    void showNoCaptureWindows();

    void addWebPage(const std::string& url, const platform::Rect& frameRect);
    void contentsDidClicked(const platform::Notification& notification);
    ZAMWebWindow* webTopWindow() const { return m_webTopWindow; }

    // ==== Parts ====================================================================================
    ZAMEditWindow& editWindow() const { return *m_window; }
    ZAMCanvasWindow& canvasWindow() const { return *m_canvasWindow; }
    GraphicCanvasView* graphicCanvasView() const { return m_graphicCanvasView.get(); }
    GraphicCanvasView* actionTarget() const { return m_graphicCanvasView.get(); }
    // The page background under the canvas's widget in the canvas window.
    ZAMCanvasBackgroundWidget& canvasBackground() const { return *m_canvasBackground; }
    ZAMBackgroundView& backgroundView() const { return *m_backgroundView; }
    platform::PenAwareNode& contentsView() const { return *m_contentsView; }
    ZAMStatusView& statusView() const { return *m_statusView; }
    BackgrounPaintView& backgroundPaintView() const { return *m_backgroundPaintView; }
    ZAMButton* whiteboardWindowButtonControl() const { return m_wbWindowButton.get(); }
    ZAMPageListWindowControlling* pageListWindowController() const { return m_pageListWindowController.get(); }
    ZAMLoupeWindowControlling* loupeWindow() const { return m_loupeWindow.get(); }
    ZAMWBOperationAreaWindowController* operationArea() const { return m_wbOperationAreaWindowController; }
    ZAMDocumentTitleBarWindowController* titlebarWindowController() const { return m_titlebarWindowController; }
    ZAMEditWindowServices& services() const { return *m_services; }
    // The shapes of the edit and canvas windows; none for in-memory windows.
    platform::DrawnWindowShape* editWindowShape() const { return m_editWindowShape.get(); }
    platform::DrawnWindowShape* canvasWindowShape() const { return m_canvasWindowShape.get(); }
    const platform::Rect& originalRect() const { return m_originalRect; }

private:
    // Whether the full-screen whiteboard's title strip window is shown over the top of the contents.
    bool titleStripWindowCoversTop() const;
    void initialWindowSetup();
    void localizeControls();
    void setWhiteboardWindowModeButton();
    void observeNotifications();
    void layoutEditWindowContent();
    // The edit window's resizable style bit, with its zoom button.
    void setResizable(bool resizable);
    // The operation area's buttons act on the current edit window controller.
    void connectOperationArea();
    // The end of both whiteboard modes: the edit window in front with its set, the page list when
    // it is meant to show, the operation area fitted, the pens' groupings and alerts renewed.
    void showWhiteboardWindows();
    std::int32_t currentMode() const { return m_services->currentZAMMode(); }
    // The edit window's frame for the content rectangle: the title strip goes above it.
    platform::Rect frameRectForContentRect(const platform::Rect& rect) const;
    void setEditWindowFrame(const platform::Rect& frame);
    // The frame grown to the minimum size where it is smaller, its top-left corner kept.
    platform::Rect withinMinimumSize(const platform::Rect& frame) const;
    platform::Rect contentsFrameOnScreen() const;
    platform::Size effectivePageSize() const;
    std::shared_ptr<platform::Window> pageListWindow() const;
    std::shared_ptr<platform::Window> titlebarWindow() const;
    std::shared_ptr<platform::Window> operationAreaWindow() const;
    void buttonPreamble(bool buttonsUp, bool subPanel, bool changeTools, bool finish, bool unselect, bool quick);
    void makeResizeEdges();
    // The edges follow the window's size and show in the whiteboard window only.
    void layoutResizeEdges();
    // Over the desktop, taking presses, the layer holds the pointer where its shape lets it through.
    void updatePointerHold();

    std::shared_ptr<ZAMEditWindowServices> m_services;
    ZAMDocument* m_document = nullptr;
    std::unique_ptr<ZAMEditWindow> m_window;
    std::unique_ptr<ZAMBackgroundView> m_backgroundView;
    std::unique_ptr<platform::PenAwareNode> m_contentsView;
    std::unique_ptr<ZAMStatusView> m_statusView;
    std::unique_ptr<ZAMCanvasWindow> m_canvasWindow;
    ZAMWebWindow* m_webTopWindow = nullptr;
    std::unique_ptr<GraphicCanvasView> m_graphicCanvasView;
    std::unique_ptr<ZAMCanvasBackgroundWidget> m_canvasBackground;
    std::unique_ptr<BackgrounPaintView> m_backgroundPaintView;
    std::shared_ptr<ZAMPage> m_page;
    bool m_fullscreen = false;
    platform::Rect m_originalRect;
    bool m_backgroundTransparent = false;
    bool m_ignoreMouseEvents = false;
    double m_drawScale = 1.0;
    std::unique_ptr<ZAMLoupeWindowControlling> m_loupeWindow;
    std::unique_ptr<platform::Timer> m_loupeResumeTimer;
    std::shared_ptr<ShieldWindow> m_shieldWindow;
    std::unique_ptr<ZAMPageListWindowControlling> m_pageListWindowController;
    platform::Rect m_maxWindowRect;
    bool m_whiteboardWindowFirstShow = true;
    bool m_ScreenDidChange = false;
    bool m_cameraAnnotation = false;
    std::unique_ptr<ZAMButton> m_wbWindowButton;
    std::unique_ptr<ZAMBackgroundChoosing> m_bgSelectWindowController;
    ZAMWBOperationAreaWindowController* m_wbOperationAreaWindowController = nullptr;
    ZAMDocumentTitleBarWindowController* m_titlebarWindowController = nullptr;
    platform::Size m_minSize;
    platform::Size m_maxSize {1e9, 1e9};
    std::vector<std::unique_ptr<ZAMResizeView>> m_resizeEdges;
    std::vector<platform::NotificationCenter::Token> m_observations;
    std::vector<platform::NotificationCenter::Token> m_systemObservations;
    // Without a compositing manager the clear windows show only what they draw.
    std::unique_ptr<platform::DrawnWindowShape> m_editWindowShape;
    std::unique_ptr<platform::DrawnWindowShape> m_canvasWindowShape;
};
