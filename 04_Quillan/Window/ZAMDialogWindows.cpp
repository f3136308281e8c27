/*
 * Builds a titled kit window around a dialog's widget and draws the title as a label on the
 * window's title strip. The constructor creates the window, then the strip, then the label,
 * because each is made on the one before. Resizing the content lays the label out again, since
 * nothing else here makes it follow the strip.
 */
#include "04_Quillan/Window/ZAMDialogWindows.h"

#include "04_Quillan/Window/TitlebarView.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include <QLabel>

namespace {

class DialogWindow final : public ZAMDialogWindow {
public:
    DialogWindow(std::unique_ptr<QWidget> content, int level)
    {
        // The hint is read before the widget is moved into the window, after which the pointer is
        // empty.
        const QSize hint = content->sizeHint();
        m_window = std::make_unique<ZAMWindow>(
            platform::Rect(0, 0, hint.width(), hint.height()), ZAMWindow::kTitledWindowMask, level, std::move(content));
        m_window->setAcceptKeyDown(true);
        m_window->window().setRole(platform::WindowRole::Dialog);
        m_window->window().setJoinsAllSpaces(true);
        // Pens and the system mouse move the dialog by its title strip, which shows the title.
        m_window->setZAMTitlebar();
        m_title = std::make_unique<QLabel>(m_window->titlebarView());
        m_title->setAlignment(Qt::AlignCenter);
        // Presses pass through the label to the strip beneath; otherwise the title would block
        // dragging.
        m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
        layOutTitle();
    }
    ~DialogWindow() override
    {
        // The label goes before the title strip that holds it.
        m_title.reset();
    }

    platform::Window& window() const override { return m_window->window(); }
    void setContentSize(platform::Size size) override
    {
        const platform::Rect frame = m_window->frame();
        // The caller gives the content's size, so the strip's height is added. The origin is the
        // lower left corner, so the bottom edge stays and extra height grows upward.
        m_window->setFrame(
            platform::Rect(frame.origin, platform::Size(size.width, size.height + ZAMWindow::kTitleStripHeight)));
        layOutTitle();
    }
    void setTitle(const std::string& title) override
    {
        m_window->window().setTitle(title);
        m_title->setText(QString::fromStdString(title));
    }

private:
    void layOutTitle()
    {
        if (const TitlebarView* strip = m_window->titlebarView())
            m_title->setGeometry(0, 0, strip->width(), strip->height());
    }

    std::unique_ptr<ZAMWindow> m_window;
    std::unique_ptr<QLabel> m_title;
};

} // namespace

std::unique_ptr<ZAMDialogWindow> ZAMDialogWindows::makeDialogWindow(std::unique_ptr<QWidget> content, int level)
{
    return std::make_unique<DialogWindow>(std::move(content), level);
}
