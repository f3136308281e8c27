#include "platform/ui/QtWindowSystem.h"

#include "platform/ui/ScreenProvider.h"
#include "platform/ui/X11Support.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <cmath>
#include <unistd.h>

namespace platform {

namespace {

QRect roundedRect(const Rect& rect)
{
    return QRect(static_cast<int>(std::lround(rect.minX())), static_cast<int>(std::lround(rect.minY())),
        static_cast<int>(std::lround(rect.width())), static_cast<int>(std::lround(rect.height())));
}

// A window backed by a top-level widget.
class QtWindow : public Window {
public:
    QtWindow(QtWindowSystem& system, WindowDescription description, std::unique_ptr<QWidget> widget)
        : Window(system, std::move(description)),
          m_qtSystem(system),
          m_widget(std::move(widget)),
          m_moveWatcher(std::make_unique<MoveWatcher>(*this))
    {
        // Every flag is set before the native window exists: Qt's X11 backend makes a new native
        // window when the stays-on-top hint of one that exists changes.
        Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
        flags.setFlag(Qt::X11BypassWindowManagerHint, bypassesWindowManager());
        flags.setFlag(Qt::WindowDoesNotAcceptFocus, !canBecomeKeyWindow());
        flags.setFlag(Qt::WindowStaysOnTopHint, level() > 0);
        flags.setFlag(Qt::WindowTransparentForInput, ignoresMouseEvents());
        m_widget->setWindowFlags(flags);
        m_widget->setAttribute(Qt::WA_TranslucentBackground, isClear());
        m_widget->setAttribute(Qt::WA_ShowWithoutActivating, !canBecomeKeyWindow());
        m_widget->winId(); // the native window exists from now on, so its flags and properties apply
        m_widget->installEventFilter(m_moveWatcher.get());
        setFrameViewWidget(m_widget.get());
        for (Aspect aspect : {Aspect::Frame, Aspect::Title, Aspect::Spaces, Aspect::Alpha})
            apply(aspect);
    }
    ~QtWindow() override { m_widget->removeEventFilter(m_moveWatcher.get()); }

    QWidget* widget() const override { return m_widget.get(); }

protected:
    void apply(Aspect aspect) override
    {
        switch (aspect) {
        case Aspect::Frame:
            m_widget->setGeometry(roundedRect(m_qtSystem.screens().displaySpace().globalRectFromScreen(frame())));
            break;
        case Aspect::Visibility:
            if (isVisible()) {
                m_widget->show();
                applyDesktops();
            } else {
                m_widget->hide();
            }
            break;
        case Aspect::Level: setNativeFlag(Qt::WindowStaysOnTopHint, level() > 0); break;
        case Aspect::Title: m_widget->setWindowTitle(QString::fromStdString(title())); break;
        case Aspect::MouseEvents: setNativeFlag(Qt::WindowTransparentForInput, ignoresMouseEvents()); break;
        case Aspect::Spaces: applyDesktops(); break;
        case Aspect::Alpha: m_widget->setWindowOpacity(alphaValue()); break;
        case Aspect::Miniaturized:
            // The application's miniaturising orders the window out; a window the desktop holds
            // miniaturised is brought back when the application deminiaturises it.
            if (!isMiniaturized() && (m_widget->windowState() & Qt::WindowMinimized))
                m_widget->setWindowState(m_widget->windowState() & ~Qt::WindowMinimized);
            break;
        case Aspect::Key: m_widget->activateWindow(); break;
        }
    }

private:
    // Moves and resizes made by the system (a window manager placing the window) are taken over
    // (a resize as the window's represented object answers it), and so is its miniaturising (the
    // window manager iconifying the window or bringing it back). A close asked
    // for by the system (the window manager's close) becomes the window's own close, so its owner
    // hears will-close and the window is ordered out, never hidden behind the window's back.
    class MoveWatcher : public QObject {
    public:
        explicit MoveWatcher(QtWindow& window) : m_window(window) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && event->spontaneous())
                m_window.takeSystemGeometry();
            if (event->type() == QEvent::WindowStateChange)
                m_window.takeSystemWindowState(static_cast<const QWindowStateChangeEvent&>(*event));
            if (event->type() == QEvent::Close) {
                event->ignore();
                if (m_window.isVisible())
                    m_window.close();
                return true;
            }
            return false;
        }

    private:
        QtWindow& m_window;
    };

    void takeSystemGeometry()
    {
        const QRect geometry = m_widget->geometry();
        const DisplaySpace space = m_qtSystem.screens().displaySpace();
        if (geometry == roundedRect(space.globalRectFromScreen(frame())))
            return;
        noteFrameChangedBySystem(
            space.screenRectFromGlobal(Rect(geometry.x(), geometry.y(), geometry.width(), geometry.height())));
    }

    void takeSystemWindowState(const QWindowStateChangeEvent& change)
    {
        const bool was = change.oldState() & Qt::WindowMinimized;
        const bool is = m_widget->windowState() & Qt::WindowMinimized;
        if (was != is)
            noteMiniaturizedBySystem(is);
    }

    // Changes one flag of the shown window in place: the widget keeps its flags in step without
    // being hidden (as setWindowFlags would do), and the native window tells the window system.
    void setNativeFlag(Qt::WindowType flag, bool on)
    {
        Qt::WindowFlags flags = m_widget->windowFlags();
        flags.setFlag(flag, on);
        m_widget->overrideWindowFlags(flags);
        if (QWindow* native = m_widget->windowHandle())
            native->setFlags(flags);
    }

    void applyDesktops() { x11::setOnAllDesktops(QtWindowSystem::nativeWindowId(*this), joinsAllSpaces()); }

    QtWindowSystem& m_qtSystem;
    std::unique_ptr<QWidget> m_widget;
    std::unique_ptr<MoveWatcher> m_moveWatcher;
};

} // namespace

// Follows the desktop's focus: the focused window of ours is the key window.
class QtWindowSystem::FocusWatcher : public QObject {
public:
    explicit FocusWatcher(QtWindowSystem& system) : m_system(system)
    {
        if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            connect(application, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
                m_system.noteKeyWindowChangedBySystem(m_system.windowForQWindow(focused).get());
            });
    }

private:
    QtWindowSystem& m_system;
};

QtWindowSystem::QtWindowSystem(const ScreenProvider& screens, NotificationCenter& center)
    : WindowSystem(center), m_screens(screens), m_focusWatcher(std::make_unique<FocusWatcher>(*this))
{
}

QtWindowSystem::~QtWindowSystem() = default;

std::shared_ptr<Window> QtWindowSystem::createWindow(WindowDescription description)
{
    return createWindowWithWidget(std::move(description), std::make_unique<QWidget>());
}

std::shared_ptr<Window> QtWindowSystem::createWindowWithWidget(
    WindowDescription description, std::unique_ptr<QWidget> widget)
{
    auto window = std::make_shared<QtWindow>(*this, std::move(description), std::move(widget));
    registerWindow(window);
    return window;
}

std::uint32_t QtWindowSystem::nativeWindowId(const Window& window)
{
    const QWidget* widget = window.widget();
    if (!widget)
        return 0;
    // The native window's own id: the widget keeps the first one after Qt has made a new one.
    const QWindow* native = widget->windowHandle();
    return static_cast<std::uint32_t>(native ? native->winId() : widget->winId());
}

std::shared_ptr<Window> QtWindowSystem::windowForWidget(const QWidget* widget) const
{
    if (!widget)
        return nullptr;
    for (const auto& window : windows())
        if (window->widget() == widget)
            return window;
    return nullptr;
}

std::shared_ptr<Window> QtWindowSystem::windowForQWindow(const QWindow* native) const
{
    if (!native)
        return nullptr;
    for (const auto& window : windows())
        if (window->widget() && window->widget()->windowHandle() == native)
            return window;
    return nullptr;
}

bool QtWindowSystem::isActive() const
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void QtWindowSystem::activateIgnoringOtherApps()
{
    unhide();
    std::shared_ptr<Window> target = keyWindow();
    if (!target) {
        const auto ordered = orderedWindows();
        for (const auto& window : ordered)
            if (window->canBecomeKeyWindow()) {
                target = window;
                break;
            }
    }
    if (target && target->widget())
        target->widget()->activateWindow();
}

std::int64_t QtWindowSystem::activeApplicationProcessIdentifier() const
{
    if (isActive())
        return static_cast<std::int64_t>(::getpid());
    // Another program's window is active: its process, as the window manager tells it.
    return x11::activeWindowProcessIdentifier().value_or(0);
}

void QtWindowSystem::applyStacking(const std::vector<Window*>& backToFront)
{
    for (Window* window : backToFront)
        if (QWidget* widget = window->widget())
            widget->raise();
}

} // namespace platform
