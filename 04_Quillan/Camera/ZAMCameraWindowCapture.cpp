// Capture and saving of the camera image: the still of what the camera view shows, at the frame's
// resolution, with the annotation drawings scaled from the page over it; handed to the whiteboard
// page (camera modes 0 and 1) or to the background chooser (mode 2), or saved by the annotation
// document.

#include "04_Quillan/Camera/ZAMCameraWindow.h"
#include "04_Quillan/Camera/ZAMCameraWindowDocumentLink.h"

#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/Camera/ZAMCameraDocument.h"
#include "04_Quillan/Document/ZAMPage.h"
#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"
#include "04_Quillan/Graphic/ZAMGraphic.h"
#include "04_Quillan/Utility/ZAMGAUsageDataManager.h"
#include "04_Quillan/Window/ZAMEditWindowController.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

constexpr int kUsageEventCamera = 32;
constexpr int kUsageSlotCapture = 2;
constexpr int kBlackWidth = 1024;
constexpr int kBlackHeight = 768;

// The picture under the key, in the form the receivers read (a keyed archive).
platform::Value::Dictionary pictureUserInfo(const char* key, const platform::Image& picture)
{
    platform::Value::Dictionary info = ZAMCameraBGImageUserInfo(picture);
    if (info.empty() || std::string(key) == kZAMCamera_BGImageKey)
        return info;
    return {{key, info.begin()->second}};
}

// The first visible background chooser becomes key and comes to the front.
void raiseBackgroundChooser()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QStringLiteral("BGSelectWindow") && widget->isVisible()) {
            widget->raise();
            widget->activateWindow();
            return;
        }
}

} // namespace

Rect ZAMCameraWindow::capturePlacement(Size frame, double m, const Rect& document, const Rect& visible)
{
    const double fx = visible.width() < document.width()
        ? (document.minX() - (visible.width() - document.width())) / (document.width() - visible.width())
        : 0.0;
    const double fy = visible.height() < document.height()
        ? (document.minY() - (visible.height() - document.height())) / (document.height() - visible.height())
        : 0.0;
    return Rect((1 - fx) * (frame.width - m * frame.width), (1 - fy) * (frame.height - m * frame.height),
        m * frame.width, m * frame.height);
}

void ZAMCameraWindow::captureAction(const void*)
{
    ZAMGAUsageDataManager::sharedManager().measureControlUsageCount(kUsageSlotCapture, kUsageEventCamera);
    cleanUpFirst(true, true);
    captureImage(captureImageWithCameraImage(true));
}

std::optional<platform::Image> ZAMCameraWindow::captureImageWithCameraImage(bool withCamera)
{
    std::optional<QImage> frame;
    if (withCamera)
        frame = m_newestFrame ? m_newestFrame() : m_cameraView->newestFrame();
    QImage still;
    if (frame && !frame->isNull()) {
        still = QImage(frame->size(), QImage::Format_ARGB32_Premultiplied);
        if (still.isNull())
            return std::nullopt;
        still.fill(Qt::black);
        const Size size(frame->width(), frame->height());
        const Rect placed = capturePlacement(
            size, m_cameraView->magnification(), m_cameraView->documentVisibleRect(), m_cameraView->contentBounds());
        // The placement is in y-up terms; the picture is drawn y-down.
        QPainter painter(&still);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(placed.minX(), size.height - placed.maxY(), placed.width(), placed.height()), *frame);
    } else {
        still = QImage(kBlackWidth, kBlackHeight, QImage::Format_ARGB32_Premultiplied);
        if (still.isNull())
            return std::nullopt;
        still.fill(Qt::black);
    }

    // Pages draw y-down like the picture: the objects only scale from the page to the picture.
    if (m_annotationWindowController && m_annotationDocument && m_annotationDocument->countPages() > 0) {
        const Size page = m_annotationDocument->pageSize();
        if (page.width > 0 && page.height > 0) {
            QPainter painter(&still);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(still.width() / page.width, still.height() / page.height);
            for (const auto& graphic : m_annotationDocument->pageAtIndex(0)->graphics())
                graphic->drawOnce(painter);
        }
    }
    // An independent copy, whatever the painting shared.
    return platform::Image(still.copy());
}

void ZAMCameraWindow::captureImage(const std::optional<platform::Image>& picture)
{
    // A capture without a picture changes nothing: the window keeps its annotation.
    if (!picture || !picture->isValid()) {
        if (!m_documentLink)
            m_documentLink = std::make_unique<DocumentLink>(*this);
        m_documentLink->alertSaveFileError();
        return;
    }
    const std::int32_t mode = m_cameraMode;
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    if (mode == 2)
        center.postNotificationName(
            ZAMCameraBGImageDidCaptureNotification, nullptr, pictureUserInfo(kZAMCamera_BGImageKey, *picture));
    else
        center.postNotificationName(
            ZAMCameraImageDidCaptureNotification, nullptr, pictureUserInfo(kZAMCamera_ImageKey, *picture));
    if (m_annotationDocument)
        m_annotationDocument->updateChangeCount(platform::DocumentChangeType::Cleared);
    closeCameraWindow();
    // The close has already left mode 2: the chooser comes back for the mode the capture ran in.
    if (mode == 2)
        raiseBackgroundChooser();
}

void ZAMCameraWindow::changeKeyWindowForBGSelect()
{
    if (m_cameraMode == 2)
        raiseBackgroundChooser();
}

void ZAMCameraWindow::saveAction(const void*)
{
    cleanUpFirst(true, true);
    setCameraDocumentStatus(0);
    if (!m_annotationDocument)
        return;
    std::weak_ptr<bool> alive = m_alive;
    m_annotationDocument->saveCameraImage([this, alive](ZAMDocument&, bool) {
        if (alive.expired())
            return;
        // After the save panel the camera comes back in front: its full-screen window, or its window with the
        // annotation layer.
        if (m_fullscreenWindow) {
            m_fullscreenWindow->window().makeKeyAndOrderFront();
        } else {
            makeKeyAndOrderFront();
            showAnnotationWindow();
        }
    });
}
