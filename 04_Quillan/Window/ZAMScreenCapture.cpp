/*
 * Makes pictures of the desktop, of the page being edited and of single windows. Desktop captures
 * hide the windows that must not appear, wait, grab the screen and put the windows back; page
 * captures draw the page's objects straight into a new image; window captures ask the widgets to
 * draw themselves. ScreenCapture chooses among the first two by type, and the ScaleImage family
 * then brings grabbed pixels down to points. Results are optional images, and nothing is returned
 * when a controller, window, size or grab is missing.
 */
#include "04_Quillan/Window/ZAMScreenCapture.h"

#include "04_Quillan/App/QuillanCameraInterfaces.h"
#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMDocumentController.h"
#include "04_Quillan/Document/ZAMPage.h"
#include "04_Quillan/Window/ZAMEditWindowController.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include "platform/ui/CaptureBackend.h"
#include "platform/ui/ScreenProvider.h"
#include "platform/ui/WindowSystem.h"

#include <QApplication>
#include <QDialog>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>

using platform::Image;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

constexpr double kMiniatureSide = 512.0;

// The loupes of the edit window controllers: the document's and the camera annotation's.
bool isLoupeWindow(const platform::Window& window)
{
    // The class name is tried first. Otherwise the window is compared by address with the loupes
    // of the current document's controller and of the camera's annotation controller, if they
    // exist.
    if (window.isKindOfClass("LoupeWindow"))
        return true;
    const auto isLoupeOf = [&window](const ZAMEditWindowControlling* controlling) {
        const auto* controller = dynamic_cast<const ZAMEditWindowController*>(controlling);
        if (!controller || !controller->loupeWindow())
            return false;
        const auto loupe = controller->loupeWindow()->window();
        return loupe.get() == &window;
    };
    if (isLoupeOf(currentEditWindowController()))
        return true;
    ZAMCameraWindowControlling* camera = ZAMCameraWindowControlling::sharedWindowController();
    return camera && isLoupeOf(camera->annotationWindowController());
}

bool isCameraWindow(const platform::Window& window)
{
    auto* camera = dynamic_cast<ZAMCameraShellControlling*>(ZAMCameraWindowControlling::sharedWindowController());
    return camera && camera->window().get() == &window;
}

// Whether the desktop capture leaves our window out.
bool leavesOut(const platform::Window& window, bool withoutCanvas)
{
    // This test and the next two apply to both kinds of desktop capture; the ones after them count
    // only when the canvas is left out as well.
    if (const ZAMWindow* zam = ZAMWindow::fromWindow(&window); zam && zam->isNoCapture())
        return true;
    if (window.title().starts_with("NoCap:"))
        return true;
    if (window.isKindOfClass("ZAMKeyboardWindow"))
        return true;
    if (!withoutCanvas)
        return false;
    // The panel class is compared by its exact name, unlike the canvas, so a window with a class
    // name of its own is not caught by this last test.
    return window.isKindOfClass(ZAMCanvasWindow::kClassName) || isLoupeWindow(window) || isCameraWindow(window) ||
        window.className() == platform::kPanelClassName;
}

// Our plain dialogs (file, print and progress panels) that are shown: Qt dialogs of their own.
std::vector<QPointer<QWidget>> shownPlainDialogs()
{
    // The dialogs are held weakly because events may run while a capture waits, and a dialog
    // destroyed by then turns into null instead of a dangling pointer.
    std::vector<QPointer<QWidget>> dialogs;
    // Top-level widgets exist only under a QApplication; with a plainer application object, or
    // none, the list stays empty.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return dialogs;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(widget) && widget->isVisible())
            dialogs.emplace_back(widget);
    return dialogs;
}

double backingScaleFactorOfRect(const Rect& rect)
{
    // The first screen that touches the rectangle decides, even if another one holds more of it. A
    // rectangle off all screens gets 1.0.
    for (const platform::ScreenInfo& screen : platform::ScreenProvider::shared().screens())
        if (screen.frame.intersectsRect(rect))
            return screen.backingScaleFactor;
    return 1.0;
}

// The window's widget as it draws itself, in pixels; none without a widget or size.
std::optional<QImage> grabWindowWidget(const platform::Window& window)
{
    QWidget* widget = window.widget();
    if (!widget || widget->width() <= 0 || widget->height() <= 0)
        return std::nullopt;
    QImage picture = widget->grab().toImage();
    if (picture.isNull())
        return std::nullopt;
    return picture;
}

// The page's background and objects in page coordinates, scaled to fill the picture.
void drawPageInto(QPainter& painter, ZAMPage* page, Size size, Size pageSize, bool background)
{
    // Written as "not greater than zero" so that a NaN size is turned away too, before it is used
    // as a divisor.
    if (!page || !(pageSize.width > 0) || !(pageSize.height > 0))
        return;
    // A page of 800 by 600 drawn into a picture of 400 by 300 is scaled by 0.5 both ways. The
    // scale stays on the painter after the return, and drawShownPage relies on that.
    painter.scale(size.width / pageSize.width, size.height / pageSize.height);
    if (background)
        page->bgPainter().drawRect(painter, Rect(Point(), pageSize));
    for (const auto& graphic : page->graphics())
        graphic->drawOnce(painter);
}

void drawWindowImage(QPainter& painter, const std::optional<Image>& picture, Point point)
{
    if (picture)
        picture->drawInRect(painter, Rect(point, picture->size()));
}

QImage newPicture(Size size, const QColor& fill)
{
    QImage picture(std::max(1, static_cast<int>(std::ceil(size.width))),
        std::max(1, static_cast<int>(std::ceil(size.height))), QImage::Format_ARGB32_Premultiplied);
    picture.fill(fill);
    return picture;
}

// The controller's page drawn into a picture of the size on the fill, then `over` in page
// coordinates.
Image drawShownPage(ZAMEditWindowController& controller, Size size, const QColor& fill, bool background,
    const std::function<void(QPainter&)>& over = {})
{
    QImage picture = newPicture(size, fill);
    {
        // The inner block ends the painter before the picture is moved out; an image must not be
        // moved while it is being painted on.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        ZAMPage* page = controller.currentPage();
        const Size pageSize = page && page->owner() ? page->owner()->pageSize() : Size();
        drawPageInto(painter, page, size, pageSize, background);
        // The page's scale is still in force here, which is what lets `over` use page coordinates.
        if (over)
            over(painter);
    }
    return Image(std::move(picture));
}

} // namespace

ZAMEditWindowController* currentEditWindowController()
{
    ZAMDocumentController* documents = ZAMDocumentController::sharedDocumentController();
    ZAMDocument* document = documents ? documents->currentDocument() : nullptr;
    // Null at any step gives null: no document controller, no current document, or a window
    // controller of another type.
    return document ? dynamic_cast<ZAMEditWindowController*>(document->documentWindowController()) : nullptr;
}

std::shared_ptr<platform::Window> IsApplicationWindow(
    std::uint64_t windowNumber, const std::vector<std::shared_ptr<platform::Window>>& windows)
{
    for (const auto& window : windows)
        if (window && window->windowNumber() == windowNumber)
            return window;
    return nullptr;
}

std::optional<Image> ScreenCapture(ZAMEditWindowController* controller, int type)
{
    switch (type) {
    // An empty rectangle asks for the whole frame of the screen manager.
    case ZAMCaptureDesktop: return ScreenCaptureAnnotation(false, Rect());
    case ZAMCaptureDesktopWithoutCanvas: return ScreenCaptureAnnotation(true, Rect());
    case ZAMCaptureCameraAnnotation: return ScreenCaptureCameraAnnotation(controller);
    case ZAMCaptureWhiteBoardForPrint:
    case ZAMCaptureWhiteBoard: return ScreenCaptureWhiteBoard(controller, type);
    default: return std::nullopt;
    }
}

std::vector<Image> ScreenCaptures(int type)
{
    std::vector<Image> slices;
    if (type != ZAMCaptureDesktop && type != ZAMCaptureDesktopWithoutCanvas)
        return slices;
    const std::vector<platform::ScreenInfo> screens = platform::ScreenProvider::shared().screens();
    if (screens.empty())
        return slices;
    const double mainWidth = screens.front().frame.width();
    const Rect target = ZAMScreenManager::sharedManager().frame();
    if (!(mainWidth > 0))
        return slices;
    // The cast drops fractions, so whole widths of the first screen are counted: 3840 over 1920
    // gives two slices, starting at minX and at minX + 1920.
    const auto count = static_cast<std::int64_t>(target.width() / mainWidth);
    for (std::int64_t slice = 0; slice < count; ++slice) {
        const Rect rect(
            target.minX() + static_cast<double>(slice) * mainWidth, target.minY(), mainWidth, target.height());
        // Each slice is a full capture of its own, with its own hiding and waiting. One that fails
        // is passed over, so the result can be shorter than the count.
        if (auto picture = ScreenCaptureAnnotation(type == ZAMCaptureDesktopWithoutCanvas, rect))
            slices.push_back(std::move(*picture));
    }
    return slices;
}

std::optional<Image> ScreenCaptureAnnotation(bool withoutCanvas, const Rect& requested)
{
    const Rect rect = requested == Rect() ? ZAMScreenManager::sharedManager().frame() : requested;
    platform::CaptureBackend& backend = platform::CaptureBackend::shared();
    // A capture that starts during another one's wait gives nothing.
    if (!backend.beginCapture())
        return std::nullopt;
    // Ends the capture on every way out, early returns included. It is set up only after
    // beginCapture has succeeded, so a refused capture does not end the one that is running.
    struct EndCapture {
        platform::CaptureBackend& backend;
        ~EndCapture() { backend.endCapture(); }
    } end {backend};

    std::optional<std::vector<std::uint64_t>> list = backend.windowListOnScreen();
    if (!list)
        return std::nullopt;
    platform::WindowSystem& system = platform::WindowSystem::shared();
    const std::vector<std::shared_ptr<platform::Window>> windows = system.windows();
    // The order before anything is hidden, front to back, kept so that it can be compared and
    // restored after the grab.
    const std::vector<std::shared_ptr<platform::Window>> stacked = system.orderedWindows();
    // From the back, so the entries still to visit keep their places. Back to front.
    std::vector<std::shared_ptr<platform::Window>> leftOut;
    for (std::size_t index = list->size(); index-- > 0;) {
        const std::uint64_t number = (*list)[index];
        if (number & platform::CaptureBackend::kForeignWindowBit)
            continue;
        const auto own = IsApplicationWindow(number, windows);
        if (own && leavesOut(*own, withoutCanvas)) {
            list->erase(list->begin() + static_cast<std::ptrdiff_t>(index));
            // The shared pointer keeps the window alive through the wait, until it is shown again.
            leftOut.push_back(own);
        }
    }
    std::vector<QPointer<QWidget>> dialogs;
    if (withoutCanvas)
        dialogs = shownPlainDialogs();

    // Everything to be left out has to be off the screen before the wait, since the grab takes the
    // screen as it then stands.
    for (const auto& window : leftOut)
        window->orderOut();
    for (const auto& dialog : dialogs)
        dialog->hide();
    backend.waitWithoutUserInput(kScreenCaptureWait);
    std::optional<QImage> grabbed = backend.grabRect(rect);
    // Back in their order: each window that was shown, from the back, in front of the ones before.
    for (const auto& window : leftOut)
        window->orderFront();
    // Bringing windows to the front one by one can put them above windows that used to cover them.
    // With A, B, C from the front and B left out, the order becomes B, A, C; raising C, B and A in
    // turn makes it A, B, C again. Windows no longer visible are not raised, so this does not
    // reopen them.
    if (!leftOut.empty() && system.orderedWindows() != stacked)
        for (auto it = stacked.rbegin(); it != stacked.rend(); ++it)
            if ((*it)->isVisible())
                (*it)->orderFront();
    for (const auto& dialog : dialogs)
        if (dialog)
            dialog->show();
    // The grab's failure is looked at only here, after windows and dialogs are back, so that a
    // failed capture does not leave them hidden.
    if (!grabbed || grabbed->isNull())
        return std::nullopt;
    return ScaleScreenSize(Image(std::move(*grabbed)), rect);
}

std::optional<Image> ScreenCaptureCameraAnnotation(ZAMEditWindowController* controller)
{
    if (!controller)
        return std::nullopt;
    const double scale = controller->drawScale();
    const Size view = controller->canvasViewSize();
    // Just the page's objects are drawn, without its background, on a transparent picture. A
    // canvas view of 800 by 600 at a draw scale of 2 gives 1600 by 1200.
    return drawShownPage(*controller, Size(view.width * scale, view.height * scale), Qt::transparent, false);
}

std::optional<Image> ScreenCaptureWhiteBoard(ZAMEditWindowController* controller, int type)
{
    if (!controller || (type != ZAMCaptureWhiteBoardForPrint && type != ZAMCaptureWhiteBoard))
        return std::nullopt;
    return drawShownPage(*controller, controller->canvasViewSize(), Qt::white, true, [type](QPainter& painter) {
        ZAMDocumentController* documents = ZAMDocumentController::sharedDocumentController();
        if (type != ZAMCaptureWhiteBoardForPrint || !documents || !documents->currentDocument())
            return;
        ZAMDocument& document = *documents->currentDocument();
        // `images` refers into the document, so the drawing has to stay between creating and
        // deleting them. The order matters as well: the annotation is drawn over the camera
        // picture and the loupe over both.
        document.createImagesForPrint();
        const ZAMDocument::PrintImages& images = document.printImages();
        drawWindowImage(painter, images.m_cameraImageForPrint, images.m_cameraImagePoint);
        drawWindowImage(painter, images.m_cameraAnnotationImageForPrint, images.m_cameraAnnotationImagePoint);
        drawWindowImage(painter, images.m_loupeImageForPrint, images.m_loupeImagePoint);
        document.deleteImagesForPrint();
    });
}

std::optional<Image> EditWindowCapture(const platform::Window& window)
{
    const std::vector<std::shared_ptr<platform::Window>> ordered = platform::WindowSystem::shared().orderedWindows();
    std::vector<std::shared_ptr<platform::Window>> kept;
    for (const auto& own : ordered) {
        const std::string& title = own->title();
        // Windows are picked by title, not by identity, so each one that shares the given window's
        // title is taken in too.
        if (title == window.title() || title == "CanvasWindow" || title == "BackgroundWindow" || title == "WebWindow")
            kept.push_back(own);
    }
    if (kept.empty())
        return std::nullopt;
    Rect bounds = kept.front()->frame();
    for (const auto& own : kept)
        bounds = bounds.unionWith(own->frame());
    if (!(bounds.width() > 0) || !(bounds.height() > 0))
        return std::nullopt;
    QImage picture = newPicture(bounds.size, Qt::transparent);
    {
        QPainter painter(&picture);
        // Back to front; each window at its place, y down from the group's top.
        for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
            // The widgets draw themselves, so windows of other programs lying over them do not
            // show. One that cannot be drawn leaves its area as it is.
            const std::optional<QImage> drawn = grabWindowWidget(**it);
            if (!drawn)
                continue;
            const Rect frame = (*it)->frame();
            // Frames count y upwards and the picture downwards: with the group's top at 900, a
            // window whose top is at 850 is drawn at y = 50. Drawing into the frame's size also
            // brings a high-resolution grab down to points.
            painter.drawImage(
                QRectF(frame.minX() - bounds.minX(), bounds.maxY() - frame.maxY(), frame.width(), frame.height()),
                *drawn);
        }
    }
    return ScaleScreenSize(Image(std::move(picture)), Rect());
}

std::optional<Image> MiniWindowCapture(const platform::Window& window)
{
    return MiniatureOfCapture(EditWindowCapture(window));
}

std::optional<Image> MiniatureOfCapture(const std::optional<Image>& capture)
{
    if (!capture || !(capture->size().width > 0) || !(capture->size().height > 0))
        return std::nullopt;
    QImage miniature = newPicture(Size(kMiniatureSide, kMiniatureSide), Qt::transparent);
    const double width = capture->size().width;
    const double height = capture->size().height;
    Rect drawn;
    // The longer side fills the square and the other is centred: 1024 by 768 becomes 512 by 384
    // with 64 empty points above and below, while a tall capture gets its empty strips left and
    // right.
    if (height > width) {
        const double drawnWidth = width * kMiniatureSide / height;
        drawn = Rect((kMiniatureSide - drawnWidth) * 0.5, 0, drawnWidth, kMiniatureSide);
    } else {
        const double drawnHeight = height * kMiniatureSide / width;
        drawn = Rect(0, (kMiniatureSide - drawnHeight) * 0.5, kMiniatureSide, drawnHeight);
    }
    {
        QPainter painter(&miniature);
        capture->drawInRect(painter, drawn, QPainter::CompositionMode_Source);
    }
    return Image(std::move(miniature));
}

std::optional<Image> WindowCapture(const platform::Window& window)
{
    if (!window.isVisible())
        return std::nullopt;
    std::optional<QImage> drawn = grabWindowWidget(window);
    if (!drawn)
        return std::nullopt;
    // The ratio is read before it is reset, as it is the factor that turns pixels into points: a
    // grab 800 pixels wide at ratio 2 ends up 400 wide.
    const double factor = drawn->devicePixelRatio() > 0 ? drawn->devicePixelRatio() : 1.0;
    drawn->setDevicePixelRatio(1.0);
    return ScaleImage(Image(std::move(*drawn)), factor);
}

double WindowUppderShadowHeight(const platform::Window&)
{
    return 0.0;
}

std::optional<Image> ScaleScreenSize(const std::optional<Image>& image, const Rect& rect)
{
    if (!image)
        return std::nullopt;
    double factor = 1.0;
    // The factor is taken only when the rectangle is exactly one screen's frame. An empty
    // rectangle, a part of a screen or an area over several screens keeps its pixels.
    if (rect != Rect())
        for (const platform::ScreenInfo& screen : platform::ScreenProvider::shared().screens())
            if (screen.frame == rect) {
                factor = screen.backingScaleFactor;
                break;
            }
    return ScaleImage(image, factor);
}

std::optional<Image> ScaleWindowSize(const std::optional<Image>& image, const platform::Window* window)
{
    if (!image || !window)
        return std::nullopt;
    // Here touching a screen is enough, unlike in ScaleScreenSize, because a window's frame seldom
    // equals a screen's.
    return ScaleImage(image, backingScaleFactorOfRect(window->frame()));
}

std::optional<Image> ScaleImage(const std::optional<Image>& image, double factor)
{
    if (!image)
        return std::nullopt;
    // With nothing to scale, or a factor that is zero, negative or NaN, the caller still gets a
    // copy of its own with the pixel ratio set to 1.
    if (factor == 1.0 || !(factor > 0)) {
        QImage copy = image->bitmap().copy();
        copy.setDevicePixelRatio(1.0);
        return Image(std::move(copy));
    }
    // Fractions are dropped, so 2001 pixels at factor 2 give 1000. newPicture keeps each side at 1
    // or more, and the whole source is then stretched over whatever size came out.
    const Size size(std::floor(image->bitmap().width() / factor), std::floor(image->bitmap().height() / factor));
    QImage scaled = newPicture(size, Qt::transparent);
    {
        QPainter painter(&scaled);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        QImage source = image->bitmap();
        // Set on a local copy, so the caller's image keeps its own ratio.
        source.setDevicePixelRatio(1.0);
        painter.drawImage(QRectF(0, 0, scaled.width(), scaled.height()), source);
    }
    return Image(std::move(scaled));
}
