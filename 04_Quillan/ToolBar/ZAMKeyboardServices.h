#pragma once

// What the on-screen keyboard uses of the rest of the program: the screens it is placed on, the
// text being edited it keeps clear of, the key window, the shell's key poster, the usage records,
// the layout file and the key caps of the keyboard layout in use. Every operation has a default
// that reaches the running program (and answers none or does nothing without it); tests override
// them. Main thread only.

#include "platform/graphics/Geometry.h"
#include "platform/input/KeyCapTranslator.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

class ZAMKeyboardServices {
public:
    virtual ~ZAMKeyboardServices() = default;

    // --- Placement (screen coordinates) -------------------------------------------------------
    // The target screen's frame; the zero rectangle without one.
    virtual platform::Rect targetScreenFrame() const;
    // The frame of the screen holding the point (else the first screen); zero without screens.
    virtual platform::Rect screenFrameAtPoint(platform::Point point) const;
    // Where a text view being edited lies; none for a target that is no such view.
    virtual std::optional<platform::Rect> editedTextArea(QWidget* target) const;
    // The frame of the screen a window target (a save panel) lies on; none for other targets.
    virtual std::optional<platform::Rect> windowScreenFrame(QWidget* target) const;
    // The main tool bar's frame while it is shown; none otherwise.
    virtual std::optional<platform::Rect> toolBarFrame() const;
    // One count of the keyboard's usage event.
    virtual void countKeyboardUsage();
    virtual void closeGraphicMenu();

    // --- Keys -----------------------------------------------------------------------------------
    // The key window is a canvas window that edits no text: the keys would reach no text there.
    virtual bool isCanvasKeyWindowWithoutTextEdit() const;
    // The current edit window becomes the key window.
    virtual void makeEditWindowKeyWindow();
    // The shell's poster: with Fn, Return, Delete and the arrows become their Fn keys.
    virtual void sendKeyEvent(std::uint16_t keyCode, bool down, std::uint64_t flags);

    // --- Layout and caps ------------------------------------------------------------------------
    // The layout file "DEFKCAP.dat" of the program's resources; none when it cannot be read.
    virtual std::optional<std::vector<std::uint8_t>> keyboardLayout() const;
    // The caps of the keyboard layout in use (the X server's); none: the caps come from the
    // program's strings alone.
    virtual std::shared_ptr<platform::KeyCapTranslator> makeKeyCapTranslator();
};
