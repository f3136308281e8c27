// Full screen of the camera window: its content moves into a borderless window over the target
// frame (both screens side by side in arrangement 2, the image on the camera window's screen) and
// back, with the annotation layer's canvas window as a child of whichever is shown. The miniature
// of the window with its annotation is made here too (Linux desktops show no such picture), and the
// title strip's buttons keep their distances from the right edge in a right-to-left layout.

#include "04_Quillan/Camera/ZAMCameraWindow.h"

#include "04_Quillan/Camera/ZAMCameraControllerWindowController.h"

#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/App/QuillanPanelInterfaces.h"
#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Window/TitlebarView.h"
#include "04_Quillan/Window/ZAMButton.h"
#include "04_Quillan/Window/ZAMEditWindowController.h"
#include "04_Quillan/Window/ZAMPanelViews.h"
#include "04_Quillan/Window/ZAMScreenCapture.h"

#include <QGuiApplication>
#include <QPainter>

#include <utility>

using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

constexpr double kMiniatureSide = 512.0;

// Every pen's quick tool bar closes.
void closeQuickToolBars()
{
    if (QuillanApplication* application = QuillanApplication::sharedApplication())
        if (ZAMQuickToolBarManaging* manager = application->quickToolBarManager())
            manager->closeQuickToolBarControl(nullptr);
}

// The loupe of the shared edit window closes while the camera changes its face.
void closeCurrentEditWindowLoupe()
{
    if (auto* edit = dynamic_cast<ZAMEditWindowShellControlling*>(ZAMDocument::currentDocumentWindowController().get()))
        if (edit->existLoupeWindow())
            edit->closeLoupeWindow();
}

} // namespace

void ZAMCameraWindow::fullScreenAction(const void*)
{
    cleanUpFirst(true, true);
    const Rect viewFrame = m_cameraView->frame();
    const Rect superviewBounds = m_scrollView->bounds();
    if (!m_fullscreenWindow) {
        m_prevWindowFrame = m_window->frame();
        m_prevScrollViewFrame = m_scrollView->frame();
        m_prevScrollViewBackgroundFrame = m_scrollViewBackgroundView->frame();
        ZAMScreenManager& screens = ZAMScreenManager::sharedManager();
        const Rect target = screens.frame();
        const Rect screen = cameraWindowScreenFrame();

        m_fullscreenWindow = std::make_unique<ZAMCameraFullScreenWindow>(target, 0);
        m_fullscreenWindow->setEscapeAction(
            [] { ZAMCameraControllerWindowController::sharedWindowController().normalWindowAction(nullptr); });
        if (QWidget* content = m_fullscreenWindow->contentWidget()) {
            content->setAutoFillBackground(true);
            QPalette palette = content->palette();
            palette.setColor(QPalette::Window, Qt::black);
            content->setPalette(palette);
        }
        m_fullscreenWindow->contentView().addSubview(*m_contentView);
        m_contentView->setFrame(Rect(Point(), m_fullscreenWindow->contentView().frame().size));
        platform::Window& full = m_fullscreenWindow->window();
        full.setLevel(m_cameraMode == 1 ? kCameraModeLevel : m_window->window().level());
        full.setJoinsAllSpaces(true);
        m_controllerView->setHidden(true);

        const Point origin = screens.displayArrangement() == 2
            ? Point(screen.minX() - target.minX(), screen.minY() - target.minY())
            : Point();
        m_scrollViewBackgroundView->setFrame(Rect(origin, screen.size));
        updateScrollViewRect();
        closeCurrentEditWindowLoupe();
        m_cameraView->zoomedResetFrame(viewFrame, superviewBounds);

        // The camera window goes before the full-screen window asks for the focus: a window manager
        // that hears of the focused window's going after it gave the focus to the new one passes the
        // focus on again (xfwm4 to none or to the page), away from the full-screen window.
        m_window->window().orderOut();
        full.makeKeyAndOrderFront();
        if (m_annotationWindowController) {
            m_annotationWindowController->closeLoupeWindow();
            setupAnnotationCanvasWindow();
            platform::Window& canvas = m_annotationWindowController->canvasWindow().window();
            full.addChildWindow(canvas);
            canvas.orderFront();
            QuillanApplicationClass::setHasCameraWindowFocus(true);
        }
        if (m_fullScreenDidChange)
            m_fullScreenDidChange();
        if (ZAMToolBarWindowControlling* toolbar = QuillanApplicationClass::toolbarWindowController())
            toolbar->updateUndoRedoButton();
    }
    QuillanApplicationClass::hideToolTips();
    platform::NotificationCenter::defaultCenter().postNotificationName(
        ZAMCameraViewWillFullScreenNotification, static_cast<const void*>(static_cast<ControlsInfo*>(this)));
}

void ZAMCameraWindow::windowWillNormal()
{
    QuillanApplicationClass::allButtonsUp();
    closeQuickToolBars();
    const Rect viewFrame = m_cameraView->frame();
    const Rect superviewBounds = m_scrollView->bounds();
    if (m_fullscreenWindow) {
        m_window->contentView().addSubview(*m_contentView);
        m_contentView->setFrame(Rect(Point(), m_window->contentView().frame().size));
        m_window->setFrame(m_prevWindowFrame);
        ZAMScreenManager::sharedManager().moveInsideScreenIfNeeds(m_window->window());
        m_scrollViewBackgroundView->setFrame(m_prevScrollViewBackgroundFrame);
        m_scrollView->setFrame(m_prevScrollViewFrame);
        m_controllerView->setHidden(false);
        if (m_annotationWindowController) {
            m_annotationWindowController->closeLoupeWindow();
            platform::Window& canvas = m_annotationWindowController->canvasWindow().window();
            if (platform::Window* parent = canvas.parentWindow())
                parent->removeChildWindow(canvas);
            canvas.orderOut();
        }
        m_fullscreenWindow->window().orderOut();
        m_fullscreenWindow.reset();
        m_buttons[kFullScreenButton]->highlight(false);
        layoutViews();
        m_cameraView->zoomedResetFrame(viewFrame, superviewBounds);
        updateControls();
        makeKeyAndOrderFront();
        if (m_fullScreenDidChange)
            m_fullScreenDidChange();
        if (m_annotationWindowController)
            setupAnnotationCanvasWindow();
        QuillanApplicationClass::setHasCameraWindowFocus(m_annotationWindowController != nullptr);
    }
    if (m_cameraMode == 0)
        QuillanApplicationClass::showMenuBarAndDock(true);
}

// ---- Miniature -------------------------------------------------------------------------------------

// The miniature becomes the window's picture while it is miniaturised (its icon in task bars);
// without one the window keeps the program's icon.
void ZAMCameraWindow::windowWillMiniaturize()
{
    closeQuickToolBars();
    if (std::optional<platform::Image> miniature = miniaturizeImage())
        m_window->window().setMiniwindowImage(std::move(miniature));
}

// The canvas window comes back over the image, with the window key.
void ZAMCameraWindow::windowDidDeminiaturize()
{
    closeQuickToolBars();
    setupAnnotationCanvasWindow();
}

platform::Image ZAMCameraWindow::miniatureOfComposite(const platform::Image& composite)
{
    QImage miniature(
        static_cast<int>(kMiniatureSide), static_cast<int>(kMiniatureSide), QImage::Format_ARGB32_Premultiplied);
    miniature.fill(Qt::transparent);
    const QImage& source = composite.bitmap();
    if (source.isNull() || source.width() <= 0 || source.height() <= 0)
        return platform::Image(miniature);
    const double width = source.width();
    const double height = source.height();
    QRectF target;
    if (height > width) {
        const double drawn = width * kMiniatureSide / height;
        target = QRectF((kMiniatureSide - drawn) / 2, 0, drawn, kMiniatureSide);
    } else {
        const double drawn = height * kMiniatureSide / width;
        target = QRectF(0, (kMiniatureSide - drawn) / 2, kMiniatureSide, drawn);
    }
    QPainter painter(&miniature);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(target, source);
    return platform::Image(miniature);
}

std::optional<platform::Image> ZAMCameraWindow::miniaturizeImage() const
{
    const std::optional<platform::Image> window = WindowCapture(m_window->window());
    const std::optional<platform::Image> annotation = ScreenCapture(m_annotationWindowController.get(), 2);
    if (!window || !annotation)
        return std::nullopt;
    const Size windowSize = m_window->frame().size;
    const QImage& windowBitmap = window->bitmap();
    const double shadow = WindowUppderShadowHeight(m_window->window());
    const Rect area = m_scrollView->frame();
    const Rect background = m_scrollViewBackgroundView->frame();
    double x = background.minX() + area.minX() + (windowBitmap.width() - windowSize.width) * 0.5;
    double y = background.minY() + area.minY();
    if (windowBitmap.height() - windowSize.height >= shadow)
        y += windowBitmap.height() - windowSize.height - shadow;
    // The point is in y-up terms; the composite is drawn y-down.
    QImage composite = windowBitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&composite);
        const QImage& drawings = annotation->bitmap();
        painter.drawImage(QPointF(x, composite.height() - y - drawings.height()), drawings);
    }
    return miniatureOfComposite(platform::Image(composite));
}

// ---- Title-strip buttons in a right-to-left layout -------------------------------------------------

bool ZAMCameraWindow::checkRTLStandardWindowButtons()
{
    if (QGuiApplication::layoutDirection() != Qt::RightToLeft)
        return false;
    const ZAMTitlebarButton* close = m_window->standardWindowButton(ZAMWindow::kCloseButton);
    const ZAMTitlebarButton* miniaturize = m_window->standardWindowButton(ZAMWindow::kMiniaturizeButton);
    const ZAMTitlebarButton* zoom = m_window->standardWindowButton(ZAMWindow::kZoomButton);
    if (!close || !miniaturize || !zoom || !(zoom->frame().minX() < close->frame().minX()))
        return false;
    const double width = m_window->frame().width();
    m_closeButtonMargin = width - close->frame().minX();
    m_miniaturizeButtonMargin = width - miniaturize->frame().minX();
    m_zoomButtonMargin = width - zoom->frame().minX();
    return true;
}

void ZAMCameraWindow::updateStandardWindowButtons()
{
    if (!m_isWindowTitleMirrored)
        return;
    const double width = m_window->frame().width();
    for (const auto& [number, margin] : {std::pair {ZAMWindow::kCloseButton, m_closeButtonMargin},
             std::pair {ZAMWindow::kMiniaturizeButton, m_miniaturizeButtonMargin},
             std::pair {ZAMWindow::kZoomButton, m_zoomButtonMargin}})
        if (ZAMTitlebarButton* button = m_window->standardWindowButton(number)) {
            const Rect frame = button->frame();
            button->setFrame(Rect(width - margin, frame.minY(), frame.width(), frame.height()));
        }
}
