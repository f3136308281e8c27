/*
 * Shows message boxes chosen from a numbered table and reports the pressed button to a callback.
 * showKind() composes the text and passes it to showAlert(), which fills the controls, raises the
 * shared shield if needed, places the window and brings it to the front. A button, a key or the
 * window's own closing leads to closeAlert(), which hides the window at once and leaves the
 * callback to finishClose() after a short delay. A shown alert owns itself through m_self until
 * finishClose() ends, so its creator need not keep it. The shield is counted across alerts in one
 * registry, which also lists those shown.
 */
#include "04_Quillan/Window/ZAMAlert.h"

#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"
#include "04_Quillan/Window/ZAMShieldWindow.h"

#include "platform/foundation/Locale.h"
#include "platform/ui/WindowSystem.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStyle>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <vector>

using platform::Point;
using platform::Rect;
using platform::Size;
using Message = ZAMAlertKind::Message;

namespace {

constexpr const char* kOK = "STR_OK";
constexpr const char* kCancel = "STR_CANCEL";
constexpr const char* kYes = "STR_YES";
constexpr const char* kNo = "STR_NO";
constexpr const char* kNotShowAgain = "STR_ALERT_NOT_SHOW_DIALOG_BOX";

// Builds a table row whose text comes from one localisation key; unless told otherwise it has a
// single OK button and no check box.
constexpr ZAMAlertKind keys(int number, const char* operation, const char* key,
    std::array<const char*, 3> buttons = {kOK, nullptr, nullptr}, bool checkBox = false)
{
    return {number, operation, Message::Keys, {key, nullptr}, buttons, checkBox, false};
}
// As keys(), but showKind() joins the two localised texts with a line break.
constexpr ZAMAlertKind twoKeys(int number, const char* operation, const char* first, const char* second,
    std::array<const char*, 3> buttons = {kOK, nullptr, nullptr}, bool checkBox = false, bool ownSteps = false)
{
    return {number, operation, Message::Keys, {first, second}, buttons, checkBox, ownSteps};
}
// A row whose localised text holds a "%@" marker, which showKind() replaces with the caller's
// shortened path.
constexpr ZAMAlertKind path(int number, const char* operation, const char* key, bool checkBox, bool ownSteps)
{
    return {number, operation, Message::PathFormat, {key, nullptr}, {kOK, nullptr, nullptr}, checkBox, ownSteps};
}
constexpr std::array<const char*, 3> kOKCancel {kOK, kCancel, nullptr};
// The position in these lists is the button's index: the first is the default that Return presses,
// and the second is the one a plain closing of the window reports. Cancel therefore comes before
// No here, so that closing cancels.
constexpr std::array<const char*, 3> kYesCancelNo {kYes, kCancel, kNo};
constexpr std::array<const char*, 3> kYesNo {kYes, kNo, nullptr};

// The alerts' shared state: the shield and the alerts shown.
struct AlertRegistry {
    std::unique_ptr<ZAMBorderlessWindow> shield;
    // The number of alerts that hold the shield; it is taken down when the last one lets go.
    int shieldCount = 0;
    // Weak, so that the list never keeps an alert alive; expired entries are skipped by readers
    // and erased in finishClose().
    std::vector<std::weak_ptr<ZAMAlert>> shown;
};

AlertRegistry& registry()
{
    static AlertRegistry shared;
    return shared;
}

// Frames of the alert's controls (window coordinates, origin bottom left).
const Rect kIconFrame(24, 86, 64, 64);
const Rect kMessageFrame(109, 70, 354, 80);
const Rect kCheckBoxFrame(108, 46, 354, 17);
// The first button is rightmost and ends at 367 + 96 = 463, the right edge of the message (109 +
// 354). The second stands 8 to its left, and the third is set apart at the message's left edge.
const std::array<Rect, 3> kButtonFrames {Rect(367, 12, 96, 28), Rect(263, 12, 96, 28), Rect(109, 12, 96, 28)};

// Escape at the alert's window closes it, as a panel that takes keys does; Return or Enter presses
// its first button, the default one; other keys go on.
class EscapeWatcher : public QObject {
public:
    EscapeWatcher(ZAMWindow& window, std::function<void()> defaultButton)
        : m_window(window), m_defaultButton(std::move(defaultButton))
    {
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The filter stays installed for the alert's whole life, so keys are let through while the
        // window is hidden or takes none.
        if (event->type() != QEvent::KeyPress || !m_window.isAcceptKeyDown() || !m_window.window().isVisible())
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape)
            m_window.window().close();
        else if (key == Qt::Key_Return || key == Qt::Key_Enter)
            m_defaultButton();
        else
            return false;
        // True stops the key here, so that Return does not also reach a control inside the window.
        return true;
    }

private:
    ZAMWindow& m_window;
    std::function<void()> m_defaultButton;
};

} // namespace

// showKind() finds a row at its number minus one, so the rows must stay in order without gaps:
// kind 43 is element 42. applyLayout() and alertDebugMessage() also refer to kinds by number, so
// renumbering a row means changing them too.
const std::array<ZAMAlertKind, kZAMAlertKindCount> kZAMAlertKinds {{
    keys(1, "alertConfirmDeletePage", "STR_ALERT_CONFIRM_DELETE_PAGE", kOKCancel),
    keys(2, "alertConfirmSaveAnnotation", "STR_ALERT_CONFIRM_SAVE_ANNOTATION", kYesCancelNo),
    keys(3, "alertConfirmSaveWhiteboard", "STR_ALERT_CONFIRM_SAVE_WHITEBOARD", kYesCancelNo),
    keys(4, "alertConfirmSaveCameraAnnotation", "STR_ALERT_CONFIRM_SAVE_CAMERA_ANNOTATION", kYesCancelNo),
    keys(5, "alertConfirmSaveCameraAnnotationYesNo", "STR_ALERT_CONFIRM_SAVE_CAMERA_ANNOTATION", kYesNo),
    keys(6, "alertConfirmSwitchCamera", "STR_ALERT_CAMERA_SWITCH", kYesNo),
    keys(7, "alertConfirmClearScreen", "STR_ALERT_CONFIRM_CLEAR_SCREEN", kOKCancel, true),
    keys(8, "alertInternalError", "STR_ALERT_INTERNAL_ERROR"),
    keys(9, "alertApplicationError", "STR_ALERT_APPLICATION_ERROR"),
    keys(10, "alertStartupError", "STR_ALERT_FAILED_TO_START_APPLICATION"),
    keys(11, "alertMemoryError", "STR_ALERT_MEMORY_ERROR"),
    keys(12, "alertEnterFolderName", "STR_ALERT_ENTER_FOLDER_NAME"),
    keys(13, "alertEnterFileName", "STR_ALERT_ENTER_FILE_NAME"),
    keys(14, "alertLocationError", "STR_ALERT_SAVE_LOCATION_NOT_EXIST"),
    keys(15, "alertEnterLocation", "STR_ALERT_SAVE_LOCATION"),
    keys(16, "alertSaveFileError", "STR_ALERT_FAILED_SAVE_SCREEN"),
    keys(17, "alertSaveFileRetry", "STR_ALERT_SAVE_TRY_AGAIN"),
    keys(18, "alertSaveFileNoSpace", "STR_ALERT_SAVE_DRIVE_NO_SPACE"),
    keys(19, "alertWriteFileNoSpace", "STR_ALERT_WRITE_FILE_NO_SPACE"),
    keys(20, "alertLongFileNameRetry", "STR_ALERT_NAME_LONG_TRY_AGAIN"),
    twoKeys(21, "alertLocationErrorAndEnterLocation", "STR_ALERT_SAVE_LOCATION_NOT_EXIST", "STR_ALERT_SAVE_LOCATION",
        {kOK, nullptr, nullptr}, false, true),
    keys(22, "alertMultiUserDisable", "STR_ALERT_WHITEBOARD_CANNOT_TWO_PEOPLE_2", {kOK, nullptr, nullptr}, true),
    keys(23, "alertImageFileReadError", "STR_ALERT_CANNOT_OPEN_IMAGE"),
    keys(24, "alertSlideshowIsRunning", "STR_ALERT_CANNOT_DISPLAY_SLIDE_SHOW"),
    keys(25, "alertProjCanBeOperated", "STR_ALERT_PROJ_CAN_BE_OPERATED"),
    keys(26, "alertProjInvalidIPAddress", "STR_INVALID_IPADDR"),
    keys(27, "alertProjInvalidPassword", "STR_ALERT_PROJ_INVALID_PASSWORD"),
    keys(28, "alertProjNotFound", "STR_ALERT_PROJ_NOT_FOUND"),
    keys(29, "alertShortcutLinkNotFound", "STR_ALERT_SHORTCUT_LINK_NOT_FOUND"),
    keys(30, "alertConfirmDeleteShortcut", "STR_ALERT_CONFIRM_DELETE_SHORTCUT", kOKCancel),
    keys(31, "alertCannotOpenFile", "STR_ALERT_CANNOT_OPEN_FILE"),
    keys(32, "alertRecentFileNotFound", "STR_ALERT_RECENT_FILE_NOT_FOUND"),
    {33, "alertOpenFileErrorMessageID", Message::CallerKey, {nullptr, nullptr}, {kOK, nullptr, nullptr}, false, false},
    {34, "alertOpenFileErrorMessage", Message::CallerText, {nullptr, nullptr}, {kOK, nullptr, nullptr}, false, true},
    path(35, "alertRecordingFinished", "STR_ALERT_RECORD_FINISH", true, true),
    keys(36, "alertScreenResolutionDidChange", "STR_ALERT_SCREEN_RESO_DID_CHANGE"),
    twoKeys(37, "alertConfirmWithoutAudio", "STR_ALERT_NOT_USE_AUDIO", "STR_ALERT_RECORD_WITHOUT_AUDIO", kYesNo),
    twoKeys(38, "alertConfirmSelectAudioAuto", "STR_ALERT_NOT_USE_AUDIO", "STR_ALERT_RECORD_AUDIO_AUTOSELECT", kYesNo),
    path(39, "alertRecordingAudioDisconnected", "STR_ALERT_RECORD_AUDIO_DISCONNECTED", false, false),
    path(40, "alertRecordingMaxDuration", "STR_ALERT_RECORD_MAX_DURATION", false, false),
    keys(41, "alertNotSupportAudio", "STR_ALERT_NOT_SUPPORT_AUDIO", {kOK, nullptr, nullptr}, true),
    twoKeys(42, "alertDisplayDisconnected", "STR_ALERT_DISPLAY_DISCONNECTED", "STR_ALERT_DISPLAY_DISCONNECTED_2"),
    twoKeys(43, "alertInvalidDisplayArrangement", "STR_ALERT_INVALID_DISPLAY_ARRANGEMENT",
        "STR_ALERT_INVALID_DISPLAY_ARRANGEMENT_2", {kOK, nullptr, nullptr}, true),
    {44, "alertQuitApplication", Message::CallerText, {nullptr, nullptr}, {kOK, nullptr, nullptr}, false, false},
    twoKeys(
        45, "alertMediaPermissionError", "STR_ALERT_MEDIA_PERMISSION_ERROR", "STR_ALERT_MEDIA_PERMISSION_ERROR_REBOOT"),
}};

std::shared_ptr<ZAMAlert> ZAMAlert::alert()
{
    // Owned by a shared pointer from the start, because showAlert() and closeAlert() call
    // shared_from_this(), which throws for an object without such an owner.
    return std::shared_ptr<ZAMAlert>(new ZAMAlert());
}

ZAMAlert::ZAMAlert()
    : m_window(std::make_unique<ZAMWindow>(Rect(0, 0, kWidth, kHeight), 0, kWindowLevel)),
      m_checkBox(std::make_unique<ZAMButton>(std::make_unique<ZAMCheckBoxButtonCell>())),
      m_message(std::make_unique<QLabel>()),
      m_messageNode(std::make_unique<platform::PenAwareNode>(m_message.get())),
      m_icon(std::make_unique<QLabel>()),
      m_iconNode(std::make_unique<platform::PenAwareNode>(m_icon.get()))
{
    m_window->window().setRole(platform::WindowRole::Dialog);
    m_window->window().setTitle(localized("STR_ZAM_APP_NAME_VERSION_NONE"));
    m_window->setAcceptKeyDown(true);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The application's icon; the platform's information icon before the program has set one.
    const QIcon application = QApplication::windowIcon();
    m_icon->setPixmap(
        (application.isNull() ? QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation) : application)
            .pixmap(64, 64));
    m_iconNode->setFrame(kIconFrame);
    m_window->contentView().addSubview(*m_iconNode);
    m_messageNode->setFrame(kMessageFrame);
    m_window->contentView().addSubview(*m_messageNode);
    // In the same order as the buttons and their frames, so that index 0 is the default button in
    // all three.
    const std::array<void (ZAMAlert::*)(), 3> actions {
        &ZAMAlert::firstButtonAction, &ZAMAlert::secondButtonAction, &ZAMAlert::thirdButtonAction};
    for (std::size_t index = 0; index < m_buttons.size(); ++index) {
        m_buttons[index] = std::make_unique<ZAMButton>();
        m_buttons[index]->setFrame(kButtonFrames[index]);
        m_buttons[index]->setAction([this, action = actions[index]](ZAMButton&) { (this->*action)(); });
        m_window->contentView().addSubview(*m_buttons[index]);
    }
    m_checkBox->setFrame(kCheckBoxFrame);
    m_checkBox->setHidden(true);
    m_window->contentView().addSubview(*m_checkBox);
    // The callbacks registered here and below hold a bare this, so the destructor must remove
    // both.
    m_observation = platform::NotificationCenter::defaultCenter().addObserver(
        ZAMDidChangeScreenParametersNotification, [this](const platform::Notification&) { screenDidChange(); });
    platform::Window& window = m_window->window();
    m_willCloseObservation = window.windowSystem().notificationCenter().addObserver(
        platform::kWindowWillCloseNotification, [this, &window](const platform::Notification& notification) {
            // The window system's centre reports the closing of other windows as well; only this
            // alert's own counts.
            if (notification.object == &window)
                windowWillClose();
        });
    // Keys are caught at the QWindow, before Qt hands them to the widget with the focus. Without a
    // native window there is nothing to watch, and no watcher is made.
    if (QWidget* widget = window.widget(); widget && widget->windowHandle()) {
        m_escapeWatcher = std::make_unique<EscapeWatcher>(*m_window, [this] { firstButtonAction(); });
        widget->windowHandle()->installEventFilter(m_escapeWatcher.get());
    }
}

ZAMAlert::~ZAMAlert()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_observation);
    m_window->window().windowSystem().notificationCenter().removeObserver(m_willCloseObservation);
    if (m_escapeWatcher)
        if (QWidget* widget = m_window->window().widget(); widget && widget->windowHandle())
            widget->windowHandle()->removeEventFilter(m_escapeWatcher.get());
    // Covers an alert destroyed while it still counts as a holder, whose shield would otherwise
    // stay up for good.
    if (m_holdsShield)
        releaseShieldWindow();
    // The controls go before the window that holds them.
    for (auto& button : m_buttons)
        button.reset();
    m_checkBox.reset();
    // Each node was built on its label's bare pointer, so it goes before the label.
    m_messageNode.reset();
    m_message.reset();
    m_iconNode.reset();
    m_icon.reset();
}

std::string ZAMAlert::localized(const std::string& key)
{
    return platform::LocalizedStrings::main().localizedString(key);
}

std::string ZAMAlert::shortenedPath(const std::string& path)
{
    // Keeps the end of the path, where the file name is. The three dots come on top of
    // kPathLength, so a shortened path is three characters longer than that limit.
    return path.size() > kPathLength ? "..." + path.substr(path.size() - kPathLength) : path;
}

int ZAMAlert::shieldHolders()
{
    return registry().shieldCount;
}

void ZAMAlert::releaseSharedWindows()
{
    AlertRegistry& shared = registry();
    // Drops the shield however many alerts hold it; with the count at zero, the next alert that
    // needs one makes a new shield.
    shared.shieldCount = 0;
    shared.shield.reset();
}

ZAMAlert* ZAMAlert::existAlertWindow()
{
    // The first visible alert in the order of showing wins. The returned pointer does not own the
    // alert, so it must not be kept past the current use.
    for (const auto& weak : registry().shown)
        if (const auto alert = weak.lock(); alert && alert->m_window->window().isVisible())
            return alert.get();
    return nullptr;
}

void ZAMAlert::makeActiveAlertIfNeed()
{
    if (ZAMAlert* alert = existAlertWindow())
        alert->m_window->window().makeKeyAndOrderFront();
}

Point ZAMAlert::centerPointWithTargetScreen(const std::optional<platform::ScreenInfo>& screen)
{
    // The zero point is what place() takes as "no centre given", so without a screen the alert is
    // centred on the target screen.
    if (!screen)
        return Point();
    const Rect& frame = screen->frame;
    // On a screen of 1920 by 1080 at the origin this is x = 960 and y = 864 less half the alert's
    // height. place() takes off another half to get the bottom edge, so an alert of the standard
    // height has its top edge about four fifths of the way up the screen.
    return Point(frame.minX() + std::floor(frame.width() * 0.5),
        frame.minY() + std::floor(frame.height() * 4 / 5) - std::floor(kHeight * 0.5));
}

void ZAMAlert::applyLayout(int kind)
{
    // Starts from the standard frames every time, so that an alert used again for another kind
    // keeps nothing of a larger layout.
    Size size(kWidth, kHeight);
    Rect message = kMessageFrame;
    Rect checkBox = kCheckBoxFrame;
    // The three larger kinds keep the top of the message 40 below the top of the window: 191 - (60
    // + 91), 211 - (30 + 141) and 219 - (60 + 119).
    if (kind == 43) {
        size = Size(480, 191);
        message = Rect(109, 60, 354, 91);
        checkBox = Rect(108, 46, 354, 17);
    } else if (kind == 44) {
        size = Size(480, 211);
        message = Rect(109, 30, 354, 141);
    } else if (kind == 45) {
        size = Size(480, 219);
        message = Rect(109, 60, 354, 119);
    }
    m_window->setFrame(Rect(m_window->frame().origin, size));
    // The origin is at the bottom, so the icon has to move with the height: at 191 it spans 107 to
    // 171, which leaves 20 above it.
    m_iconNode->setFrame(Rect(kIconFrame.minX(), size.height - 84, kIconFrame.width(), kIconFrame.height()));
    m_messageNode->setFrame(message);
    m_checkBox->setFrame(checkBox);
}

void ZAMAlert::showKind(int number, Callback callback, Point center, const std::string& argument)
{
    // An unknown number shows nothing, and the callback is not called either.
    if (number < 1 || number > kZAMAlertKindCount)
        return;
    const ZAMAlertKind& kind = kZAMAlertKinds[static_cast<std::size_t>(number - 1)];
    applyLayout(number);
    std::string message;
    switch (kind.message) {
    case Message::Keys:
        message = localized(kind.messageKeys[0]);
        if (kind.messageKeys[1])
            message += "\n" + localized(kind.messageKeys[1]);
        break;
    case Message::CallerKey: message = localized(argument); break;
    case Message::CallerText: message = argument; break;
    case Message::PathFormat: {
        message = localized(kind.messageKeys[0]);
        const std::string shortened = shortenedPath(argument);
        // Only the first marker is replaced; a text without one is shown as it is, without the
        // path.
        if (const auto at = message.find("%@"); at != std::string::npos)
            message.replace(at, 2, shortened);
        break;
    }
    }
    m_checkBox->setHidden(!kind.checkBox);
    // Such kinds ignore the caller's centre and context: the zero centre makes place() use the
    // target screen, and finishClose() can then only call the plain selector.
    if (kind.ownSteps) {
        callback.contextInfo = nullptr;
        callback.selectorWithContext = nullptr;
        m_center = Point();
    } else {
        m_center = center;
    }
    // The composed message is a text, shown unchanged by the common steps.
    showAlert(message, kind.buttons[0], kind.buttons[1], kind.buttons[2], std::move(callback));
}

void ZAMAlert::showAlert(const std::optional<std::string>& message, const char* first, const char* second,
    const char* third, Callback callback)
{
    // Keeps the alert alive while it is shown, even if the caller drops its pointer; finishClose()
    // lets go. It also marks the alert as shown, which the closing methods check.
    m_self = shared_from_this();
    m_closing = false;
    m_result = kFirstButtonResult;
    m_callback = std::move(callback);
    // Remembered before the alert becomes the key window, and put back in finishClose().
    m_hasCameraWindowFocus = QuillanApplicationClass::hasCameraWindowFocus();
    // Without a message the label keeps the text it had.
    if (message)
        m_message->setText(QString::fromStdString(localized(*message)));
    const std::array<const char*, 3> titles {first, second, third};
    for (std::size_t index = 0; index < titles.size(); ++index) {
        // A missing title hides its button; windowWillClose() later reads from this whether there
        // is a second button.
        m_buttons[index]->setHidden(titles[index] == nullptr);
        if (titles[index])
            m_buttons[index]->cell().title = localized(titles[index]);
    }
    m_checkBox->setState(0);
    m_checkBox->cell().title = localized(kNotShowAgain);
    if (showsShield())
        showShieldWindow();
    registry().shown.push_back(weak_from_this());
    // Placed before it is ordered to the front, so that it does not appear at its old position
    // first.
    place();
    m_window->window().makeKeyAndOrderFront();
}

void ZAMAlert::place()
{
    platform::Window& window = m_window->window();
    // A zero centre stands for "none given", so a caller cannot ask for the point (0, 0) itself.
    if (m_center == Point()) {
        ZAMScreenManager::sharedManager().centering(window, ZAMScreenManager::kTargetScreen);
        return;
    }
    const Rect frame = ZAMScreenManager::sharedManager().frame();
    const Size size = m_window->frame().size;
    Point origin(std::max(0.0, m_center.x - size.width / 2), std::max(0.0, m_center.y - size.height / 2));
    // With a right edge at 1920, a width of 480 and a centre at 1800, the origin would be 1560 and
    // the alert would end at 2040, so it is moved back to 1440.
    if (origin.x + size.width > frame.maxX())
        origin.x = frame.maxX() - size.width;
    if (origin.y + size.height > frame.maxY())
        origin.y = frame.maxY() - size.height;
    m_window->setFrameOrigin(origin);
}

void ZAMAlert::showShieldWindow()
{
    AlertRegistry& shared = registry();
    // Later holders share the shield already up; it is made anew if releaseSharedWindows() has
    // dropped it.
    if (shared.shieldCount == 0 || !shared.shield)
        shared.shield = ZAMShieldWindow::showShieldWindowWithLevel(kShieldLevel);
    ++shared.shieldCount;
    m_holdsShield = true;
    ZAMButton::resetProcessingButton();
}

void ZAMAlert::releaseShieldWindow()
{
    // Both closeAlert() and the destructor may come here; the flag lets an alert give up its share
    // only once.
    if (!m_holdsShield)
        return;
    m_holdsShield = false;
    AlertRegistry& shared = registry();
    // With two alerts up, the first to close brings the count to 1 and the shield stays; the
    // second brings it to 0 and takes it down.
    if (--shared.shieldCount <= 0) {
        shared.shieldCount = 0;
        ZAMShieldWindow::releaseShieldWindow(std::move(shared.shield));
    }
}

void ZAMAlert::closeWithResult(std::int32_t result)
{
    // A result counts only while the alert is shown and not yet closing, so a second press cannot
    // replace the first.
    if (m_closing || !m_self)
        return;
    m_result = result;
    closeAlert();
}

void ZAMAlert::windowWillClose()
{
    if (m_closing || !m_self || !m_window->window().isVisible())
        return;
    // Closing without a button reports the second button when there is one, Cancel or No in the
    // lists above, and otherwise the only button, OK.
    m_result = m_buttons[1]->isHidden() ? kFirstButtonResult : kSecondButtonResult;
    closeAlert();
}

void ZAMAlert::closeAlert()
{
    if (m_closing || !m_self)
        return;
    // Set before the window is ordered out, so that a close notification or another press arriving
    // meanwhile does not start a second closing.
    m_closing = true;
    releaseShieldWindow();
    m_window->window().orderOut();
    // The rest runs once the screen has settled, outside whatever event closed the alert.
    platform::TimerScheduler::main().performAfterDelay(
        kSettleDelay, [self = shared_from_this()] { self->finishClose(); });
}

void ZAMAlert::finishClose()
{
    m_checkBox->setHidden(true);
    m_center = Point();
    auto& shown = registry().shown;
    // Expired entries are swept out along with this alert's own.
    std::erase_if(shown, [this](const std::weak_ptr<ZAMAlert>& weak) {
        const auto alert = weak.lock();
        return !alert || alert.get() == this;
    });
    // Moved to a local and the member cleared first, so the alert no longer holds the caller's
    // functions or context when they run.
    const Callback callback = std::move(m_callback);
    m_callback = {};
    // A sender that has gone meanwhile is not called. The selector with context needs a context as
    // well; otherwise the plain one is used.
    if (const auto sender = callback.sender.lock()) {
        if (callback.selectorWithContext && callback.contextInfo)
            callback.selectorWithContext(*this, callback.contextInfo);
        else if (callback.selector)
            callback.selector(*this);
    }
    QuillanApplicationClass::makeActiveWindowKeyWindow(&m_window->window());
    QuillanApplicationClass::setHasCameraWindowFocus(m_hasCameraWindowFocus);
    // Last, because it ends the alert's ownership of itself; the timer's pointer still holds it
    // until this method has returned.
    m_self.reset();
}

void ZAMAlert::screenDidChange()
{
    const Rect frame = ZAMScreenManager::sharedManager().frame();
    // The shield has to cover the new screen area whether or not this particular alert is shown.
    if (AlertRegistry& shared = registry(); shared.shield)
        shared.shield->setFrame(frame);
    // An alert still wholly on the screen stays where it is; only one that sticks out is centred
    // again.
    if (m_self && !m_closing && !frame.containsRect(m_window->frame()))
        ZAMScreenManager::sharedManager().centering(m_window->window(), ZAMScreenManager::kTargetScreen);
}

void ZAMAlert::alertDebugMessage(std::int32_t code, std::function<void()> terminate)
{
    struct Debug {
        std::int32_t code;
        int kind;
        const char* path;
    };
    // Code, alert kind and argument. Kinds 40 and 39 put the argument into their text as a path;
    // the other kinds listed compose theirs from keys alone.
    static constexpr Debug kCodes[] = {{449, 5, ""}, {452, 41, ""}, {455, 37, ""}, {456, 38, ""},
        {457, 40, "File Path"}, {458, 39, "File Path"}, {464, 42, ""}, {466, 43, ""}};
    const auto found =
        std::find_if(std::begin(kCodes), std::end(kCodes), [code](const Debug& d) { return d.code == code; });
    // A code without an alert has nothing to wait for, so termination is asked for at once.
    if (found == std::end(kCodes)) {
        if (terminate)
            terminate();
        return;
    }
    // This local pointer ends with the function; the alert lives on through m_self, set when it is
    // shown.
    const auto alert = ZAMAlert::alert();
    // The alert is its own sender: its callback, didFinishDebugMessage, asks for termination.
    alert->showKind(found->kind, callback(alert, std::function<void(ZAMAlert&)>([terminate](ZAMAlert&) {
        if (terminate)
            terminate();
    })),
        Point(), found->path);
}
