/*
 * Carries out what movie recording asks of the camera window, mostly by passing each request on to
 * the application class, the alert catalogue or the window itself. The state it keeps of its own
 * is the time strip: a borderless window with a label, built when shown and destroyed when hidden.
 * The strip hangs as a child on the full-screen window or the camera window, takes its frame from
 * one shared calculation, and must be detached from that parent before it is destroyed.
 */
#include "04_Quillan/Camera/ZAMCameraRecordingWindow.h"

#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/App/ZAMScreenHelpers.h"
#include "04_Quillan/Camera/ZAMCameraWindow.h"
#include "04_Quillan/Camera/ZAMMovieFileWriter.h"
#include "04_Quillan/Document/ZAMDocumentServices.h"
#include "04_Quillan/Document/ZAMSavePanel.h"
#include "04_Quillan/Utility/ZAMGAUsageDataManager.h"
#include "04_Quillan/Window/ZAMAlert.h"
#include "04_Quillan/Window/ZAMButton.h"
#include "04_Quillan/Window/ZAMPopUpButton.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include <QFont>
#include <QGraphicsDropShadowEffect>
#include <QLabel>

using platform::Rect;

namespace {

// The alert catalogue's kinds of the recording alerts.
constexpr int kAlertSaveFileError = 16;
constexpr int kAlertSaveFileRetry = 17;
constexpr int kAlertSaveFileNoSpace = 18;
constexpr int kAlertRecordingFinished = 35;
constexpr int kAlertConfirmWithoutAudio = 37;
constexpr int kAlertConfirmSelectAudioAuto = 38;
constexpr int kAlertRecordingMaxDuration = 40;

// The sender of the recording alerts' callbacks, for the whole run.
const std::shared_ptr<int>& alertSender()
{
    // Made on first use and kept until the program ends. It is not tied to a camera window, so an
    // answer has to guard for itself whatever it captures.
    static const auto sender = std::make_shared<int>(0);
    return sender;
}

// The answer may be left out, as the save-file alerts do; the wrapper tests for it before calling.
// The argument carries the movie's path for the alerts that name one.
void showAlert(int kind, const std::string& argument = {}, std::function<void(ZAMAlert&)> answer = {})
{
    ZAMAlert::alert()->showKind(kind,
        ZAMAlert::callback(alertSender(), std::function<void(ZAMAlert&)>([answer = std::move(answer)](ZAMAlert& alert) {
            if (answer)
                answer(alert);
        })),
        {}, argument);
}

} // namespace

ZAMCameraRecordingWindow::ZAMCameraRecordingWindow(ZAMCameraWindow& window) : m_window(window)
{
}

ZAMCameraRecordingWindow::~ZAMCameraRecordingWindow()
{
    // Destroying the member alone would skip the detaching, and the parent window would keep a
    // child that no longer exists.
    hideRecordingTime();
}

// ---- The save panel road -----------------------------------------------------------------------------

void ZAMCameraRecordingWindow::hideAllWindowsForSavePanel()
{
    QuillanApplicationClass::hideAllWindows();
    QuillanApplicationClass::showMenuBarAndDock(true);
}

void ZAMCameraRecordingWindow::showAllWindowsAfterSavePanel()
{
    QuillanApplicationClass::showAllWindows();
    // The menu bar and Dock were shown for the panel. Only the full-screen whiteboard, mode 1,
    // hides them again; in other modes they stay.
    if (QuillanApplicationClass::currentZAMMode() == 1)
        QuillanApplicationClass::showMenuBarAndDock(false);
}

void ZAMCameraRecordingWindow::showKeyboardWindowForSave(ZAMSavePanel& panel)
{
    platform::Window& camera = m_window.resizableWindow().window();
    const Rect frame = camera.frame();
    // The centre of the camera window decides the screen, so a window across two screens goes with
    // the one that holds its middle. If no screen holds that point, the panel is not placed and
    // the keyboard gets no panel frame.
    const std::optional<platform::ScreenInfo> screen = screenAtPoint(platform::Point(frame.midX(), frame.midY()));
    const std::optional<Rect> panelFrame = screen ? panel.placeOnScreen(screen->frame) : std::nullopt;
    QuillanApplicationClass::showKeyboardWindowForSave(m_window.resizableWindow().contentWidget(), panelFrame);
}

void ZAMCameraRecordingWindow::closeKeyboardWindow()
{
    QuillanApplicationClass::closeKeyboardWindow(nullptr);
}

std::unique_ptr<ZAMSavePanel> ZAMCameraRecordingWindow::makeSavePanel()
{
    return std::make_unique<ZAMFileDialogSavePanel>();
}

void ZAMCameraRecordingWindow::makeCameraWindowKey()
{
    m_window.makeKeyAndOrderFront();
}

// ---- Alerts ------------------------------------------------------------------------------------------

void ZAMCameraRecordingWindow::alertConfirmSelectAudioAuto(std::function<void(int)> answer)
{
    // The answer must not be empty: showAlert sees only this wrapper, and calling an empty
    // std::function throws.
    showAlert(
        kAlertConfirmSelectAudioAuto, {}, [answer = std::move(answer)](ZAMAlert& alert) { answer(alert.result()); });
}

void ZAMCameraRecordingWindow::alertConfirmWithoutAudio(std::function<void(int)> answer)
{
    showAlert(kAlertConfirmWithoutAudio, {}, [answer = std::move(answer)](ZAMAlert& alert) { answer(alert.result()); });
}

void ZAMCameraRecordingWindow::alertSaveFileRetry()
{
    showAlert(kAlertSaveFileRetry);
}

void ZAMCameraRecordingWindow::alertSaveFileNoSpace()
{
    showAlert(kAlertSaveFileNoSpace);
}

void ZAMCameraRecordingWindow::alertSaveFileError()
{
    showAlert(kAlertSaveFileError);
}

void ZAMCameraRecordingWindow::alertRecordingMaxDuration(const std::string& path)
{
    showAlert(kAlertRecordingMaxDuration, path);
}

void ZAMCameraRecordingWindow::alertRecordingFinished(const std::string& path, std::function<void(int)> answer)
{
    // Passes on the check box state, not the button, unlike the two confirming alerts.
    showAlert(kAlertRecordingFinished, path,
        [answer = std::move(answer)](ZAMAlert& alert) { answer(alert.checkBoxState()); });
}

// ---- The window --------------------------------------------------------------------------------------

void ZAMCameraRecordingWindow::updateRecordingButtons()
{
    // The window keeps a time-lapse flag of its own, so the controller's value is copied before
    // the buttons are refreshed.
    m_window.setTimeLapse(m_window.controller().isTimeLapse());
    m_window.updateRecordingButtonsNow();
}

void ZAMCameraRecordingWindow::setStopRecButtonEnabled(bool enabled)
{
    m_window.button(ZAMCameraWindow::kStopRecButton).setEnabled(enabled);
}

void ZAMCameraRecordingWindow::setCaptureAndDevicesEnabled(bool enabled)
{
    // Enabling is only a permission here: the capture button also needs a window that can capture,
    // while the pop-up follows the flag alone.
    m_window.button(ZAMCameraWindow::kCaptureButton).setEnabled(enabled && m_window.canCapture());
    m_window.devicesPopUpButton().setEnabled(enabled);
}

Rect ZAMCameraRecordingWindow::recordingTimeFrame() const
{
    Rect area;
    if (m_window.hasFullScreenWindow()) {
        area = m_window.cameraWindowScreenFrame();
    } else {
        auto& background = m_window.scrollViewBackgroundView();
        // The strip is a window of its own, so the view's bounds must become screen coordinates.
        area = background.convertRectToScreen(background.bounds());
    }
    // The lowest y is the bottom edge. An area at (100, 200) of 640 by 480 gives a strip at (100,
    // 200) of 640 by 36.
    return Rect(area.minX(), area.minY(), area.width(), kRecordingTimeHeight);
}

void ZAMCameraRecordingWindow::showRecordingTime()
{
    // A strip still up is taken down first, so a second call also picks the parent window anew.
    hideRecordingTime();
    const Rect frame = recordingTimeFrame();
    m_recordingTimeWindow = std::make_unique<ZAMBorderlessWindow>(frame, 0, 0, true);
    platform::Window& strip = m_recordingTimeWindow->window();
    strip.setTitle("RecordingTimeWindow");
    // Both the system mouse and the virtual pens must pass through the strip to what lies under
    // it.
    strip.setIgnoresMouseEvents(true);
    m_recordingTimeWindow->setIgnoreVirtualMouseEvent(true);
    // The strip follows the camera window in whether it is left out of captures.
    m_recordingTimeWindow->setIsNoCapture(m_window.resizableWindow().isNoCapture());

    // The content widget owns the label; m_recordingTimeText only borrows it and is valid as long
    // as the strip window lives.
    auto* text = new QLabel(m_recordingTimeWindow->contentWidget());
    // A margin of 4 on each side: a strip of 640 by 36 gets a label of 632 by 28.
    text->setGeometry(4, 4, static_cast<int>(frame.width()) - 8, static_cast<int>(kRecordingTimeHeight) - 8);
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    text->setAttribute(Qt::WA_TranslucentBackground);
    text->setStyleSheet("color: white; background: transparent;");
    QFont font = text->font();
    font.setPointSizeF(24.0);
    text->setFont(font);
    // With no offset the blur forms a dark rim around the white digits, which keeps them readable
    // on a bright image.
    auto* shadow = new QGraphicsDropShadowEffect(text);
    shadow->setOffset(0, 0);
    shadow->setBlurRadius(4.0);
    shadow->setColor(Qt::black);
    text->setGraphicsEffect(shadow);
    text->show();
    m_recordingTimeText = text;

    // Above the camera image (or the full-screen camera window), below the annotation.
    const auto parent = m_window.hasFullScreenWindow() ? m_window.fullScreenWindow() : m_window.window();
    if (parent) {
        parent->addChildWindow(strip);
        // The strip takes its parent's level, so it moves with the parent above or below windows
        // of other levels.
        strip.setLevel(parent->level());
    }
    strip.orderFront();
}

void ZAMCameraRecordingWindow::setRecordingTimeText(const std::string& text)
{
    // A time may arrive when no strip is shown; it is then dropped.
    if (!m_recordingTimeText)
        return;
    const QString shown = QString::fromStdString(text);
    // An unchanged text is not set again, which spares needless repaints over the live image.
    if (m_recordingTimeText->text() != shown)
        m_recordingTimeText->setText(shown);
}

void ZAMCameraRecordingWindow::placeRecordingTime()
{
    if (!m_recordingTimeWindow)
        return;
    const Rect frame = recordingTimeFrame();
    m_recordingTimeWindow->setFrame(frame);
    // The margin must stay the same as in showRecordingTime, or the text jumps at the first
    // resize.
    if (m_recordingTimeText)
        m_recordingTimeText->setGeometry(
            4, 4, static_cast<int>(frame.width()) - 8, static_cast<int>(kRecordingTimeHeight) - 8);
}

void ZAMCameraRecordingWindow::hideRecordingTime()
{
    if (!m_recordingTimeWindow)
        return;
    // Does nothing without a strip, so showRecordingTime and the destructor can call it at any
    // time. The parent lets go of the strip while the window still exists.
    platform::Window& strip = m_recordingTimeWindow->window();
    if (platform::Window* parent = strip.parentWindow())
        parent->removeChildWindow(strip);
    strip.orderOut();
    // Cleared because the label dies with the window on the next line; setRecordingTimeText relies
    // on null meaning no strip.
    m_recordingTimeText = nullptr;
    m_recordingTimeWindow.reset();
}

void ZAMCameraRecordingWindow::recordingDidFinish()
{
    // The closing flag belongs to the window class, not to m_window.
    ZAMCameraWindow::setCameraWindowClosing(false);
}

// ---- The application ---------------------------------------------------------------------------------

void ZAMCameraRecordingWindow::noteNewRecentDocumentURL(const std::filesystem::path& url)
{
    ZAMDocumentControllerServices::shared().noteNewRecentDocumentURL(url);
}

void ZAMCameraRecordingWindow::measureControlUsageCount(std::int32_t slot, std::int32_t eventType)
{
    ZAMGAUsageDataManager::sharedManager().measureControlUsageCount(slot, eventType);
}

std::optional<std::uint64_t> ZAMCameraRecordingWindow::freeSpaceOfFolder(const std::filesystem::path& folder)
{
    // A static function of the writer, so the space can be read without a writer at hand.
    return ZAMMovieFileWriter::freeSpaceOfFolder(folder, nullptr);
}
