#pragma once

// The tool tip that one virtual mouse owns: a small grey window with the tip's text wrapped at
// 200 points, one level above the window of the view that offers the tip, closed with that window.
// The owning mouse makes it when its tip timer fires, places it near the pen and orders it front;
// it closes and drops it when it hides its tip. Main thread only.

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Window.h"

#include <QImage>

#include <memory>
#include <string>
#include <vector>

class QFont;

// The owner of a tool tip: told to hide its tip when the tip's owner window closes.
class ZAMToolTipOwning {
public:
    virtual ~ZAMToolTipOwning() = default;
    virtual void hideToolTip() = 0;
};

class ZAMToolTipWindow {
public:
    // Line width of the wrapped text, line spacing, and what the window adds around the text.
    static constexpr double kWrapWidth = 200.0;
    static constexpr double kLineSpacing = 5.0;
    static constexpr double kExtraWidth = 8.0;
    static constexpr double kExtraHeight = 4.0;
    static constexpr double kWindowAlpha = 0.92;
    static constexpr const char* kClassName = "ZAMToolTipWindow";

    // Lays the text out and makes the window (ordered out),
    // at level owner + 1, following the owner window's closing.
    ZAMToolTipWindow(
        const std::string& toolTip, const std::shared_ptr<platform::Window>& ownerWindow, ZAMToolTipOwning& vm);
    ~ZAMToolTipWindow();
    ZAMToolTipWindow(const ZAMToolTipWindow&) = delete;
    ZAMToolTipWindow& operator=(const ZAMToolTipWindow&) = delete;

    platform::Window& window() const { return *m_window; }
    // The text as shown: the laid-out lines joined with line feeds.
    const std::string& text() const { return m_text; }
    const std::vector<std::string>& lines() const { return m_lines; }
    // The size of the laid-out text (the widest line, the lines' heights added up).
    platform::Size textSize() const { return m_textSize; }

    // The tips' font: the system's tool-tip font at its default size.
    static QFont toolTipFont();
    // The lines of the text wrapped at 200 points with spacing 5; `size`
    // grows by each line's used rectangle (width: the widest, height: added up).
    static std::vector<std::string> linesFromText(const std::string& text, platform::Size& size);
    static platform::Color lightGrayColor();
    static platform::Color lightYellowColor();
    // The window's content as drawn: background and centred lines.
    QImage picture() const;

    void ownerWindowWillClose(const platform::Notification& notification);

private:
    class View;
    std::shared_ptr<platform::Window> m_window;
    std::weak_ptr<platform::Window> m_ownerWindow;
    ZAMToolTipOwning& m_vm;
    std::string m_text;
    std::vector<std::string> m_lines;
    platform::Size m_textSize;
    platform::NotificationCenter::Token m_ownerObservation = 0;
};
