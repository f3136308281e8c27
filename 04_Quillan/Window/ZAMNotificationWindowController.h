#pragma once

// The shared notification window: a message with a picture over our drawing of
// "Notification_Background.png", at window level 31, left out of desktop captures. Each showing
// closes it after 2 s (a new showing restarts the time); a display change closes it at once. The
// main tool bar sets the message and picture of a mode change, places the window and shows it.
// Main thread only.

#include "04_Quillan/Window/ZAMPanelViews.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TimerScheduler.h"

#include <QLabel>

#include <chrono>
#include <memory>
#include <string>

class ZAMNotificationWindowController {
public:
    static constexpr int kWindowLevel = 31;
    static constexpr std::chrono::milliseconds kAutoCloseDelay {2000};
    static constexpr double kWidth = 300.0;
    static constexpr double kHeight = 80.0;

    // The one controller, made on first use.
    static ZAMNotificationWindowController& sharedController();
    // The shared controller when it was made; none otherwise.
    static ZAMNotificationWindowController* existingSharedController();
    // Lets the shared controller go, before the window system that holds its window (the
    // program's end, tests).
    static void releaseSharedController();

    ZAMNotificationWindowController();
    ~ZAMNotificationWindowController();
    ZAMNotificationWindowController(const ZAMNotificationWindowController&) = delete;
    ZAMNotificationWindowController& operator=(const ZAMNotificationWindowController&) = delete;

    ZAMBorderlessWindow& window() const { return *m_window; }
    ZAMToolBarImageView& backgroundView() const { return *m_backgroundView; }
    void setMessage(const std::string& message);
    std::string message() const;
    void setImage(const std::optional<platform::Image>& image);

    void showWindow();
    void screenDidChange(const platform::Notification& notification);
    void startAutoCloseTimer();
    void stopAutoCloseTimer();
    void autoClose();
    bool isAutoCloseTimerRunning() const { return m_autoCloseTimer != nullptr; }

    // Our drawing of "Notification_Background.png" at the size.
    static platform::Image notificationBackground(platform::Size size);

private:
    std::unique_ptr<ZAMBorderlessWindow> m_window;
    std::unique_ptr<ZAMToolBarImageView> m_backgroundView;
    QLabel* m_message = nullptr;
    QLabel* m_imageView = nullptr;
    std::unique_ptr<platform::Timer> m_autoCloseTimer;
    platform::NotificationCenter::Token m_observation = 0;
};
