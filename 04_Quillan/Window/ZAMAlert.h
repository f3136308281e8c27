#pragma once

// The one alert window of the application: the application's icon, a message, up to three buttons
// (results 1000, 1001, 1002) and an optional "do not show again" check box, at level 999 over one
// shield (level 998) that every open alert shares. Callers show one of the 45 kinds of the table
// (kZAMAlertKinds), each fixing the message, the buttons and the check box; the callback runs after
// the alert closed and reads result() and checkBoxState(). An alert keeps itself alive from show
// to close; its sender is held weakly and not called once gone. Closing runs no nested run loop:
// the rest of the close (check box, callback, key window) runs 0.1 s later from a timer. Texts come
// from the application's string table (a missing key shows itself). Main thread only.

#include "04_Quillan/Window/ZAMButton.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TimerScheduler.h"
#include "platform/ui/ScreenProvider.h"

#include <QLabel>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class ZAMAlert;

// One kind of the catalogue. A message of two keys shows both texts on two lines; a kind that takes
// its message from the caller has none.
struct ZAMAlertKind {
    enum class Message { Keys, CallerKey, CallerText, PathFormat };
    int number;
    const char* operation;
    Message message;
    std::array<const char*, 2> messageKeys;
    std::array<const char*, 3> buttons;
    bool checkBox;
    // Shown through the kind's own steps: always centred, OK alone.
    bool ownSteps;
};

inline constexpr int kZAMAlertKindCount = 45;
extern const std::array<ZAMAlertKind, kZAMAlertKindCount> kZAMAlertKinds;

class ZAMAlert : public std::enable_shared_from_this<ZAMAlert> {
public:
    static constexpr int kWindowLevel = 999;
    static constexpr int kShieldLevel = 998;
    static constexpr std::int32_t kFirstButtonResult = 1000;
    static constexpr std::int32_t kSecondButtonResult = 1001;
    static constexpr std::int32_t kThirdButtonResult = 1002;
    static constexpr std::chrono::milliseconds kSettleDelay {100};
    // Paths longer than this are shortened to their last kPathLength characters.
    static constexpr std::size_t kPathLength = 100;
    static constexpr double kWidth = 480.0;
    static constexpr double kHeight = 170.0;
    static constexpr const char* kClassName = "ZAMAlert";

    // The callback: the sender's selector with the alert, or with the alert and the context.
    struct Callback {
        std::weak_ptr<void> sender;
        std::function<void(ZAMAlert&)> selector;
        std::function<void(ZAMAlert&, void*)> selectorWithContext;
        void* contextInfo = nullptr;
    };
    template <class Sender>
    static Callback callback(const std::shared_ptr<Sender>& sender, std::function<void(ZAMAlert&)> selector)
    {
        return Callback {sender, std::move(selector), nullptr, nullptr};
    }
    template <class Sender>
    static Callback callback(
        const std::shared_ptr<Sender>& sender, std::function<void(ZAMAlert&, void*)> selector, void* context)
    {
        return Callback {sender, nullptr, std::move(selector), context};
    }

    static std::shared_ptr<ZAMAlert> alert();
    virtual ~ZAMAlert();
    ZAMAlert(const ZAMAlert&) = delete;
    ZAMAlert& operator=(const ZAMAlert&) = delete;

    // The alert window in front, when one is shown; none.
    static ZAMAlert* existAlertWindow();
    static void makeActiveAlertIfNeed();
    // Where save questions centre their alert on the screen; the zero point without one.
    static platform::Point centerPointWithTargetScreen(const std::optional<platform::ScreenInfo>& screen);
    // "..." and the last 100 characters of a longer path.
    static std::string shortenedPath(const std::string& path);
    static std::string localized(const std::string& key);
    // The number of alerts holding the shared shield.
    static int shieldHolders();
    // Before the application object goes: the shield that alerts still open share goes with it, so that no
    // window outlives the application (the program may end while an alert is up).
    static void releaseSharedWindows();

    // Shows the kind (1 to 45); the argument is the caller's key, text or path of kinds that take
    // one. A centre of zero centres the alert on the target screen.
    void showKind(int kind, Callback callback, platform::Point center = {}, const std::string& argument = {});
    void showAlert(const std::optional<std::string>& message, const char* first, const char* second, const char* third,
        Callback callback);

    std::int32_t result() const { return m_result; }
    int checkBoxState() const { return m_checkBox->state(); }

    void firstButtonAction() { closeWithResult(kFirstButtonResult); }
    void secondButtonAction() { closeWithResult(kSecondButtonResult); }
    void thirdButtonAction() { closeWithResult(kThirdButtonResult); }
    // The window closed other than by its buttons while shown (the window manager's close, Escape).
    void windowWillClose();
    void closeAlert();
    void screenDidChange();
    // The start-up debug display: the kind of the code, then termination; other codes terminate.
    static void alertDebugMessage(std::int32_t code, std::function<void()> terminate);

    // For the application and tests.
    ZAMWindow& window() const { return *m_window; }
    ZAMButton& button(int index) const { return *m_buttons[static_cast<std::size_t>(index)]; }
    ZAMButton& checkBox() const { return *m_checkBox; }
    std::string message() const { return m_message->text().toStdString(); }
    platform::Rect messageFrame() const { return m_messageNode->frame(); }
    bool isClosing() const { return m_closing; }

protected:
    ZAMAlert();
    // Alerts of their own kind (the consent alert) show without the shield and place themselves.
    virtual bool showsShield() const { return true; }
    virtual void place();
    platform::PenAwareNode& messageNode() const { return *m_messageNode; }
    platform::PenAwareNode& iconNode() const { return *m_iconNode; }
    QLabel& iconView() const { return *m_icon; }

private:
    void closeWithResult(std::int32_t result);
    void finishClose();
    void showShieldWindow();
    void releaseShieldWindow();
    void applyLayout(int kind);

    std::unique_ptr<ZAMWindow> m_window;
    std::array<std::unique_ptr<ZAMButton>, 3> m_buttons;
    std::unique_ptr<ZAMButton> m_checkBox;
    std::unique_ptr<QLabel> m_message;
    std::unique_ptr<platform::PenAwareNode> m_messageNode;
    std::unique_ptr<QLabel> m_icon;
    std::unique_ptr<platform::PenAwareNode> m_iconNode;
    std::int32_t m_result = kFirstButtonResult;
    Callback m_callback;
    platform::Point m_center;
    bool m_hasCameraWindowFocus = false;
    bool m_holdsShield = false;
    bool m_closing = false;
    // Itself, from show to close.
    std::shared_ptr<ZAMAlert> m_self;
    std::unique_ptr<platform::Timer> m_closeTimer;
    platform::NotificationCenter::Token m_observation = 0;
    platform::NotificationCenter::Token m_willCloseObservation = 0;
    // Escape closes the window while its key-down gate is open (Qt windows only).
    std::unique_ptr<QObject> m_escapeWatcher;
};
