#pragma once

// What the spotlight and the shade windows share: a borderless window over the target frame at
// level 31 and 0.9 alpha, joining all desktops and left out of screen captures, with a close button
// at its top right, that closes when the screens change and reacts to its own moves. The
// controller owns the window; views of the subclasses go before it. Main thread only.

#include "04_Quillan/Window/ZAMButton.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include "platform/foundation/NotificationCenter.h"

#include <memory>

class ZAMActionSender;
class ZAMPresentationToolServices;

class ZAMPresentationWindowController {
public:
    static constexpr int kWindowLevel = 31;
    static constexpr double kAlphaValue = 0.9;

    virtual ~ZAMPresentationWindowController();
    ZAMPresentationWindowController(const ZAMPresentationWindowController&) = delete;
    ZAMPresentationWindowController& operator=(const ZAMPresentationWindowController&) = delete;

    platform::Window& window() const { return m_window->window(); }
    ZAMButton& closeButton() const { return *m_closeButton; }
    bool isVisible() const { return window().isVisible(); }

    void closeButtonAction(ZAMActionSender*) { close(); }
    void close() { window().close(); }
    // The window moved, by whatever means.
    virtual void windowDidMove() = 0;
    // A visible window closes.
    void screenDidChange();

protected:
    // The application's services unless others are given.
    ZAMPresentationWindowController(std::shared_ptr<ZAMPresentationToolServices> services, double closeButtonSide);
    // Takes the window, the close button's, over the target frame; first thing of the subclass.
    void attachWindow(std::unique_ptr<ZAMBorderlessWindow> window);
    ZAMBorderlessWindow& zamWindow() const { return *m_window; }
    // The window's settings: level, alpha, all desktops, no capture.
    void applyWindowSettings();
    // The close button this far in from the top right corner of the part of the content that lies on
    // the target frame (kept inside the content); in front of the views. Again after each move.
    void placeCloseButton(double margin);

    std::shared_ptr<ZAMPresentationToolServices> m_services;

private:
    std::unique_ptr<ZAMBorderlessWindow> m_window;
    std::unique_ptr<ZAMButton> m_closeButton;
    double m_closeButtonSide;
    double m_closeButtonMargin = 0;
    platform::NotificationCenter::Token m_screenObservation = 0;
    platform::NotificationCenter::Token m_moveObservation = 0;
};
