#include "platform/ui/QtWindowSystem.h"

#include "platform/ui/ScreenProvider.h"
#include "platform/ui/ScreenSizedWindows.h"
#include "platform/ui/X11Support.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <QAbstractNativeEventFilter>

#include <algorithm>
#include <cmath>
#include <unistd.h>
#include <utility>
#include <vector>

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
        // Every flag is set before the native window exists; what the window manager is told
        // follows from the stacking (see WindowManagerHints.h) each time the window is shown.
        const WindowManagerHints hints = ownHints();
        Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
        flags.setFlag(Qt::X11BypassWindowManagerHint, hints.overrideRedirect);
        flags.setFlag(Qt::WindowDoesNotAcceptFocus, !hints.acceptsFocus);
        flags.setFlag(Qt::WindowStaysOnTopHint, level() > 0 && !hints.overrideRedirect);
        flags.setFlag(Qt::WindowTransparentForInput, ignoresMouseEvents());
        m_widget->setWindowFlags(flags);
        m_widget->setAttribute(Qt::WA_TranslucentBackground, isClear());
        m_widget->setAttribute(Qt::WA_ShowWithoutActivating, !hints.acceptsFocus);
        m_widget->winId(); // the native window exists from now on, so its flags and properties apply
        m_widget->installEventFilter(m_moveWatcher.get());
        setFrameViewWidget(m_widget.get());
        for (Aspect aspect : {Aspect::Frame, Aspect::Title, Aspect::Spaces, Aspect::Alpha})
            apply(aspect);
    }
    // The last owner may let go while Qt delivers an event to the widget: its release waits.
    ~QtWindow() override
    {
        m_widget->removeEventFilter(m_moveWatcher.get());
        m_qtSystem.releaseWidgetLater(std::move(m_widget));
    }

    QWidget* widget() const override { return m_widget.get(); }

protected:
    void apply(Aspect aspect) override
    {
        switch (aspect) {
        case Aspect::Frame: m_widget->setGeometry(nativeGeometry()); break;
        case Aspect::Visibility:
            if (isVisible()) {
                // What the window manager reads as it maps the window: how it is managed, its
                // type and states. Its place in the chain follows once it is mapped.
                applyUnmappedHints();
                showNormalAfterDesktopMiniaturized();
                m_widget->show();
                applyDesktops();
                if (role() == WindowRole::Dialog)
                    m_qtSystem.noteQuestionOfOurs();
            } else {
                m_widget->hide();
                m_applied.reset();
            }
            break;
        case Aspect::Level:
        case Aspect::Role:
            // While shown the new hints go with the next restack; the unmanaged ones when shown next.
            if (!isVisible())
                applyUnmappedHints();
            // Asking for full screen or bypassing the window manager decides the geometry too.
            if (m_widget->geometry() != nativeGeometry())
                m_widget->setGeometry(nativeGeometry());
            break;
        case Aspect::Title: m_widget->setWindowTitle(QString::fromStdString(title())); break;
        case Aspect::MouseEvents:
            setNativeFlag(Qt::WindowTransparentForInput, ignoresMouseEvents());
            if (ignoresMouseEvents())
                m_qtSystem.leaveKeyboardFrom(*this);
            // Qt writes the window type anew with the flags.
            if (m_applied)
                x11::setWindowType(QtWindowSystem::nativeWindowId(*this), m_applied->type);
            break;
        case Aspect::Spaces: applyDesktops(); break;
        case Aspect::Alpha: m_widget->setWindowOpacity(alphaValue()); break;
        case Aspect::Miniaturized:
            // The application's miniaturising orders the window out; a window the desktop holds
            // miniaturised comes back as it is shown again (Visibility).
            applyIcon();
            break;
        case Aspect::MiniwindowImage: applyIcon(); break;
        case Aspect::Key: m_qtSystem.focusKeyWindow(*this); break;
        }
    }

public:
    // Tells the window manager the window's hints where they changed since the last time (all of
    // them after `m_applied` was reset); the window is shown.
    void applyMappedHints(const WindowManagerHints& hints, std::uint32_t transientFor, bool windowManager)
    {
        const std::uint32_t id = QtWindowSystem::nativeWindowId(*this);
        if (hints.overrideRedirect || id == 0)
            return;
        // Qt's own flags first: it tells the window manager of them and writes the type anew.
        const bool above = hasState(hints, "_NET_WM_STATE_ABOVE");
        bool rewritten = setNativeFlag(Qt::WindowDoesNotAcceptFocus, !hints.acceptsFocus);
        rewritten = setNativeFlag(Qt::WindowStaysOnTopHint, above) || rewritten;
        if (rewritten || !m_applied || m_applied->type != hints.type)
            x11::setWindowType(id, hints.type);
        if (!m_applied || m_applied->states != hints.states)
            x11::setWindowStates(id, windowManager, hints.states);
        if (!m_applied || m_appliedTransientFor != transientFor)
            x11::setTransientFor(id, transientFor);
        m_applied = hints;
        m_appliedTransientFor = transientFor;
    }

private:
    // The hints of the window alone, as if it stood by itself (which roles go unmanaged and take
    // no focus does not depend on the others).
    WindowManagerHints ownHints() const
    {
        return windowManagerHints(managedWindowEntries({const_cast<QtWindow*>(this)})).front();
    }

    // Before the window is mapped: unmanaged or not, focus, type and states from its place in the
    // stacking.
    void applyUnmappedHints()
    {
        WindowManagerHints hints = ownHints();
        const std::vector<Window*> stacking = m_qtSystem.stackingBackToFront();
        const auto here = std::find(stacking.begin(), stacking.end(), this);
        if (here != stacking.end())
            hints =
                windowManagerHints(managedWindowEntries(stacking))[static_cast<std::size_t>(here - stacking.begin())];
        setNativeFlag(Qt::X11BypassWindowManagerHint, hints.overrideRedirect);
        setNativeFlag(Qt::WindowDoesNotAcceptFocus, !hints.acceptsFocus);
        setNativeFlag(Qt::WindowStaysOnTopHint, hasState(hints, "_NET_WM_STATE_ABOVE"));
        m_widget->setAttribute(Qt::WA_ShowWithoutActivating, !hints.acceptsFocus);
        const std::uint32_t id = QtWindowSystem::nativeWindowId(*this);
        if (!hints.overrideRedirect && id != 0) {
            x11::setWindowType(id, hints.type);
            x11::setWindowStates(id, false, hints.states);
        }
        m_applied.reset();
    }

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

    // Where the window stands on the X server: its frame, a pixel larger where it is exactly a screen
    // under a window manager that would take it for a full-screen window (see ScreenSizedWindows.h)
    // and the window does not ask for full screen.
    QRect nativeGeometry() const
    {
        const QRect geometry = roundedRect(m_qtSystem.screens().displaySpace().globalRectFromScreen(frame()));
        if (!x11::isAvailable() || isFullScreen() || ownHints().overrideRedirect)
            return geometry;
        std::vector<QRect> screens;
        for (const QScreen* screen : QGuiApplication::screens())
            screens.push_back(screen->geometry());
        return screenSizedWindowGeometry(geometry, screens, m_qtSystem.widensScreenSizedWindows());
    }

    void takeSystemGeometry()
    {
        const QRect geometry = m_widget->geometry();
        const DisplaySpace space = m_qtSystem.screens().displaySpace();
        if (geometry == nativeGeometry())
            return;
        noteFrameChangedBySystem(
            space.screenRectFromGlobal(Rect(geometry.x(), geometry.y(), geometry.width(), geometry.height())));
    }

    // A window that the desktop held miniaturised shows in the normal state: Qt keeps the minimised
    // state of a window that was iconic when it was hidden (also after the window manager withdrew it)
    // and would map it iconic again. Leaving the state maps the window, so it is left only as the
    // window is shown.
    void showNormalAfterDesktopMiniaturized()
    {
        if (m_widget->windowState() & Qt::WindowMinimized)
            m_widget->setWindowState(m_widget->windowState() & ~Qt::WindowMinimized);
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
    // Whether the flag changed.
    bool setNativeFlag(Qt::WindowType flag, bool on)
    {
        Qt::WindowFlags flags = m_widget->windowFlags();
        if (flags.testFlag(flag) == on)
            return false;
        flags.setFlag(flag, on);
        m_widget->overrideWindowFlags(flags);
        if (QWindow* native = m_widget->windowHandle())
            native->setFlags(flags);
        return true;
    }

    static bool hasState(const WindowManagerHints& hints, const char* state)
    {
        return std::find(hints.states.begin(), hints.states.end(), state) != hints.states.end();
    }

    // The miniature while the window is miniaturised (Qt writes it as _NET_WM_ICON), else the
    // program's icon. A window never miniaturised keeps Qt's default, which is the program's icon.
    void applyIcon()
    {
        const std::optional<Image>& miniature = miniwindowImage();
        const bool showsMiniature = isMiniaturized() && miniature && miniature->isValid();
        if (!showsMiniature && !m_iconSet)
            return;
        m_widget->setWindowIcon(
            showsMiniature ? QIcon(QPixmap::fromImage(miniature->bitmap())) : QGuiApplication::windowIcon());
        m_iconSet = true;
    }

    void applyDesktops() { x11::setOnAllDesktops(QtWindowSystem::nativeWindowId(*this), joinsAllSpaces()); }

    QtWindowSystem& m_qtSystem;
    std::unique_ptr<QWidget> m_widget;
    std::unique_ptr<MoveWatcher> m_moveWatcher;
    // What the window manager was last told of the shown window; none: nothing yet.
    std::optional<WindowManagerHints> m_applied;
    std::uint32_t m_appliedTransientFor = 0;
    // The window's icon was set here (a miniature shown once).
    bool m_iconSet = false;
};

// A released widget until Qt deletes this holder, which it does once back in the event loop it was
// released from (deleteLater). The widget, its widgets and other objects and their native windows hear no
// event meanwhile but those of their native surfaces, which Qt needs to release them. Its child windows
// (dialogs, file dialogs, menus: top-level widgets it is an ancestor of), which Qt leaves shown when it
// hides the widget, are hidden with it, each before its parent, so that none stays on screen deaf, nor
// holds the application's input as a modal dialog, until the deletion.
class ReleasedWidget : public QObject {
public:
    explicit ReleasedWidget(std::unique_ptr<QWidget> widget) : m_widget(std::move(widget))
    {
        m_widget->installEventFilter(&m_deaf);
        const QList<QObject*> descendants = m_widget->findChildren<QObject*>();
        std::vector<QWidget*> windows {m_widget.get()};
        for (QObject* descendant : descendants) {
            descendant->installEventFilter(&m_deaf);
            if (auto* widget = qobject_cast<QWidget*>(descendant); widget && widget->isWindow())
                windows.push_back(widget);
        }
        for (QWidget* window : windows)
            if (QWindow* native = window->windowHandle())
                native->installEventFilter(&m_deaf);
        // Descendants are listed after their ancestors.
        std::for_each(windows.rbegin(), windows.rend(), [](QWidget* window) { window->hide(); });
    }

private:
    class Deaf : public QObject {
    public:
        bool eventFilter(QObject*, QEvent* event) override { return event->type() != QEvent::PlatformSurface; }
    };
    // Declared first, so that the widget goes while it is still deaf.
    Deaf m_deaf;
    std::unique_ptr<QWidget> m_widget;
};

} // namespace

// Follows the desktop's focus: the focused window of ours is the key window.
class QtWindowSystem::FocusWatcher : public QObject {
public:
    explicit FocusWatcher(QtWindowSystem& system) : m_system(system)
    {
        if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            connect(application, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
                if (!focused && takeBackFocusOfActiveKeyWindow())
                    return;
                m_system.noteKeyWindowChangedBySystem(m_system.windowForQWindow(focused).get());
            });
    }

private:
    // The focus left our windows for none or a window of the window manager's own while it still has
    // our key window active (xfwm4 passing on the focus of a window hidden meanwhile): no choice of the
    // user's, who gives the focus to another program's window. The key window takes it back at once,
    // before keys typed meanwhile go astray. Whether it did.
    bool takeBackFocusOfActiveKeyWindow()
    {
        const std::shared_ptr<Window> key = m_system.keyWindow();
        const std::uint32_t id = key && key->isVisible() && x11::isAvailable() ? nativeWindowId(*key) : 0;
        // A key window the window manager iconifies loses the focus with good reason.
        if (id == 0 || x11::activeWindow() != id || x11::isIconic(id))
            return false;
        const std::vector<std::uint32_t> clients = x11::clientStackingOrder();
        if (std::find(clients.begin(), clients.end(), x11::inputFocus()) != clients.end())
            return false;
        x11::setInputFocus(id);
        return true;
    }

    QtWindowSystem& m_system;
};

// Follows what the window manager does and which toolkit windows (Qt's file and print dialogs)
// come and go: each sends the stacking through the window manager again on the next turn.
class QtWindowSystem::StackingWatcher : public QObject, public QAbstractNativeEventFilter {
public:
    explicit StackingWatcher(QtWindowSystem& system) : m_system(system)
    {
        if (!x11::isAvailable())
            return;
        x11::watchRootProperties();
        x11::watchRootChildren();
        QCoreApplication::instance()->installNativeEventFilter(this);
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~StackingWatcher() override
    {
        if (QCoreApplication* application = QCoreApplication::instance()) {
            application->removeNativeEventFilter(this);
            application->removeEventFilter(this);
        }
    }

    // How long after a change of the active window the focus is looked at again, in milliseconds.
    static constexpr int kFocusSettleTime = 300;

    // Gives the key window the keyboard focus when the window manager has made it the active window
    // but the focus stands on none of our windows; and when we made a window key that the window
    // manager has not made active yet while it leaves none or another window of ours active (xfwm4
    // passes the focus to none when the window that had it is hidden, also when the window shown in
    // its place asked for the focus).
    void takeFocusForActiveKeyWindow()
    {
        const std::shared_ptr<Window> key = m_system.keyWindow();
        const std::uint32_t id = key && key->isVisible() ? nativeWindowId(*key) : 0;
        if (id == 0)
            return;
        const std::uint32_t active = x11::activeWindow();
        const auto ours = [this](std::uint32_t window) {
            const auto windows = m_system.orderedWindows();
            return window != 0 && std::any_of(windows.begin(), windows.end(), [window](const auto& candidate) {
                return candidate->isVisible() && nativeWindowId(*candidate) == window;
            });
        };
        const bool activated = active == id;
        const bool passedOver = id != m_keyWindowActivated && (active == 0 || ours(active));
        if (activated)
            m_keyWindowActivated = id;
        if (!activated && !passedOver)
            return;
        const std::uint32_t focus = x11::inputFocus();
        if (focus == id || (activated && ours(focus)) || x11::isIconic(id))
            return;
        x11::setInputFocus(id);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        // An activation request that reaches a window of ours (our own requests to the window manager come
        // back to us) tells nothing of the keyboard: Qt would take the window for active at once, also when
        // the window manager answers the request only after another program's window took the keyboard, or
        // leaves the keyboard where it is. Our windows become active when the keyboard comes to them.
        if (x11::isClientMessage(message, "_NET_ACTIVE_WINDOW"))
            return true;
        if (x11::isRootPropertyChange(message, "_NET_SUPPORTING_WM_CHECK")) {
            // Read again when next asked for, with whether it widens screen-sized windows.
            m_system.m_windowManager.reset();
            m_system.scheduleStacking();
        } else if (x11::isRootPropertyChange(message, "_NET_CLIENT_LIST_STACKING")) {
            m_system.scheduleStacking();
        } else if (x11::isRootPropertyChange(message, "_NET_ACTIVE_WINDOW")) {
            // The window manager made our key window the active one but may leave the keyboard focus
            // on a window of its own (xfwm4 does, for a window it took while the focus moved, and may
            // move the focus there only after it changed the active window): the key window takes the
            // focus the window manager meant it to have, now and once the window manager has settled.
            QMetaObject::invokeMethod(
                this, [this] { takeFocusForActiveKeyWindow(); }, Qt::QueuedConnection);
            QTimer::singleShot(kFocusSettleTime, this, [this] { takeFocusForActiveKeyWindow(); });
            // The user may have turned to a window of a program asked for, or away from it.
            if (!m_system.m_windowsAskedFor.empty())
                m_system.scheduleStacking();
        } else if (x11::rootChildChanged(message) != 0) {
            // Selected for ourselves alone (Qt takes a root window's configure notice for a change of the screens):
            // without a window manager, the only word of another program's window coming, going or restacked.
            m_system.lookAtRootChildren();
            return true;
        } else if (const std::uint32_t managed = x11::propertyChangeWindow(message, "WM_STATE")) {
            // The window manager has taken the window (each time it is mapped) and placed its
            // frame. Qt read the window's position when the window manager reparented it, maybe
            // before the frame stood where it stands now, and no later event tells it where the
            // window is: it is told, so that its geometry (and the window's frame after it) is
            // where the X server has the window. And a key window asked for the focus before the
            // window manager took it, which the window manager may have passed over: it asks again,
            // unless the change is the window manager iconifying it (asking would bring it back).
            QMetaObject::invokeMethod(
                this,
                [this, managed] {
                    x11::confirmGeometry(managed);
                    const std::shared_ptr<Window> key = m_system.keyWindow();
                    QWidget* widget = key ? key->widget() : nullptr;
                    if (widget && key->isVisible() && nativeWindowId(*key) == managed &&
                        QGuiApplication::focusWindow() != widget->windowHandle() && !x11::isIconic(managed))
                        widget->activateWindow();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The user's press on any window of ours, as the window system delivers it to the native window.
        const QEvent::Type type = event->type();
        if ((type == QEvent::MouseButtonPress || type == QEvent::TabletPress || type == QEvent::TouchBegin) &&
            event->spontaneous() && qobject_cast<QWindow*>(watched))
            m_system.notePressOnOurs();
        if (type != QEvent::Show && type != QEvent::Hide)
            return false;
        if (auto* window = qobject_cast<QWindow*>(watched); window && isToolkitWindow(*window))
            m_system.scheduleStacking();
        return false;
    }

    // A top-level window of Qt's own that the window manager manages (its pop-ups and tool tips
    // bypass it), not one of ours.
    bool isToolkitWindow(const QWindow& window) const
    {
        const Qt::WindowType type = window.type();
        return window.isTopLevel() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop &&
            !window.flags().testFlag(Qt::X11BypassWindowManagerHint) && !m_system.windowForQWindow(&window);
    }

private:
    QtWindowSystem& m_system;
    // The last key window that the window manager made the active window.
    std::uint32_t m_keyWindowActivated = 0;
};

QtWindowSystem::QtWindowSystem(const ScreenProvider& screens, NotificationCenter& center)
    : WindowSystem(center),
      m_screens(screens),
      m_releasedWidgets(std::make_unique<QObject>()),
      m_focusWatcher(std::make_unique<FocusWatcher>(*this)),
      m_stackingWatcher(std::make_unique<StackingWatcher>(*this)),
      m_restackSettle(std::make_unique<QTimer>()),
      m_compositingPoll(std::make_unique<QTimer>())
{
    m_restackSettle->setSingleShot(true);
    QObject::connect(m_restackSettle.get(), &QTimer::timeout, m_stackingWatcher.get(), [this] { sendStacking(); });
    checkCompositing();
    if (x11::isAvailable()) {
        QObject::connect(
            m_compositingPoll.get(), &QTimer::timeout, m_stackingWatcher.get(), [this] { checkCompositing(); });
        m_compositingPoll->start(kCompositingPollInterval);
    }
}

void QtWindowSystem::setCompositingOverride(std::optional<bool> compositing)
{
    m_compositingOverride = compositing;
    checkCompositing();
}

void QtWindowSystem::checkCompositing()
{
    if (m_compositingOverride)
        noteCompositingChanged(*m_compositingOverride);
    else
        noteCompositingChanged(!x11::isAvailable() || x11::compositingManagerWindow() != 0);
}

QtWindowSystem::~QtWindowSystem()
{
    // The owners of windows waiting for their release go while the widgets can still be destroyed, then
    // the widgets of the windows gone, round after round: deleting a widget may let go of further
    // windows, or hand their owners over to wait, and those go with the window system too, not after it.
    // Each round's widgets go from a parent of their own, so that a window released meanwhile finds
    // the next round's.
    while (hasWaitingOwners() || !m_releasedWidgets->children().isEmpty()) {
        releaseWaitingOwners();
        std::exchange(m_releasedWidgets, std::make_unique<QObject>()).reset();
    }
}

void QtWindowSystem::releaseWidgetLater(std::unique_ptr<QWidget> widget)
{
    if (!widget)
        return;
    auto holder = std::make_unique<ReleasedWidget>(std::move(widget));
    holder->setParent(m_releasedWidgets.get());
    // Qt holds it from here: the event loop deletes it, or its parent does when the window system goes first.
    holder.release()->deleteLater();
}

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
        focusKeyWindow(*target);
}

std::int64_t QtWindowSystem::activeApplicationProcessIdentifier() const
{
    if (isActive())
        return static_cast<std::int64_t>(::getpid());
    // Another program's window is active: its process, as the window manager tells it.
    return x11::activeWindowProcessIdentifier().value_or(0);
}

void QtWindowSystem::applyStacking(const std::vector<Window*>&)
{
    m_restackRounds = 0;
    // A round still settling is looked at again soon, as after a first round.
    if (m_restackSettle->isActive())
        m_restackSettle->start(kRestackSettleTime);
    sendStacking();
}

void QtWindowSystem::lookAtRootChildren()
{
    // Our own raises are notices too: only an order other than the one we left is looked at.
    if (m_rootLookScheduled || hasWindowManager() || programsAskedFor().empty())
        return;
    m_rootLookScheduled = true;
    QMetaObject::invokeMethod(
        m_stackingWatcher.get(),
        [this] {
            m_rootLookScheduled = false;
            if (!hasWindowManager() && x11::viewableWindows(x11::rootStackingOrder()) != m_rootOrderLeft)
                sendStacking();
        },
        Qt::QueuedConnection);
}

void QtWindowSystem::scheduleStacking()
{
    if (m_stackingScheduled)
        return;
    m_stackingScheduled = true;
    QMetaObject::invokeMethod(
        m_stackingWatcher.get(),
        [this] {
            m_stackingScheduled = false;
            sendStacking();
        },
        Qt::QueuedConnection);
}

bool QtWindowSystem::hasWindowManager()
{
    if (!m_windowManager) {
        const std::optional<std::string> name = x11::windowManagerName();
        m_windowManager = name.has_value();
        m_netRestack = *m_windowManager && x11::windowManagerSupports("_NET_RESTACK_WINDOW");
        m_widensScreenSized = windowManagerTakesScreenSizedWindowsForFullScreen(name);
    }
    return *m_windowManager;
}

bool QtWindowSystem::leaveKeyboardFrom(const Window& window)
{
    if (!x11::isAvailable() || hasWindowManager())
        return false;
    x11::giveFocusToPointerRootFrom(nativeWindowId(window));
    return true;
}

void QtWindowSystem::takeKeyboardFor(const Window& window)
{
    if (!x11::isAvailable() || hasWindowManager() || !window.isVisible())
        return;
    // Qt takes it as the X server reports the focus.
    x11::takeFocusIfViewable(nativeWindowId(window));
}

void QtWindowSystem::focusKeyWindow(const Window& window)
{
    if (window.ignoresMouseEvents() && leaveKeyboardFrom(window))
        return;
    // Nothing is asked for a window that has the keyboard at the X server already, nor for one the window manager
    // holds iconic while we have not heard of it yet (it is asked for again once the window manager shows it, see
    // the WM_STATE watch). Openbox's client menu gives the keyboard back to the window as it closes, then iconifies
    // the window: the application, active again, makes the window key, and an activation request that openbox
    // comes to after the iconify brings the window straight back.
    if (x11::isAvailable()) {
        const std::uint32_t id = nativeWindowId(window);
        if (x11::inputFocus() == id || x11::isIconic(id))
            return;
    }
    window.widget()->activateWindow();
    takeKeyboardFor(window);
}

bool QtWindowSystem::keyboardWentToAnotherProgram()
{
    return !x11::isAvailable() || hasWindowManager() || !x11::focusIsWithNoWindow();
}

bool QtWindowSystem::widensScreenSizedWindows()
{
    hasWindowManager();
    return m_widensScreenSized;
}

namespace {

// Leaves out the windows the window manager holds iconic while we have not heard of it yet (it iconifies
// a window with the windows transient for it, one property change each): asking for their place,
// chain or states would bring them back (openbox deiconifies a window it is asked to restack).
void leaveOutIconic(std::vector<Window*>& stacking)
{
    std::vector<std::uint32_t> ids;
    for (const Window* window : stacking)
        ids.push_back(QtWindowSystem::nativeWindowId(*window));
    const std::vector<std::uint32_t> iconic = x11::iconicWindows(ids);
    if (iconic.empty())
        return;
    std::erase_if(stacking, [&](const Window* window) {
        return std::find(iconic.begin(), iconic.end(), QtWindowSystem::nativeWindowId(*window)) != iconic.end();
    });
}

} // namespace

void QtWindowSystem::sendStacking()
{
    std::vector<Window*> stacking = stackingBackToFront();
    if (x11::isAvailable() && hasWindowManager())
        leaveOutIconic(stacking);
    if (!x11::isAvailable()) {
        for (Window* window : stacking)
            if (QWidget* widget = window->widget())
                widget->raise();
        return;
    }
    // Our windows with the toolkit's shown dialogs, which stand above every window family up to
    // the dialogs' level.
    std::vector<ManagedWindowEntry> entries = managedWindowEntries(stacking);
    std::vector<std::uint32_t> ids;
    for (const Window* window : stacking)
        ids.push_back(nativeWindowId(*window));
    std::vector<QWindow*> toolkit;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && m_stackingWatcher->isToolkitWindow(*window))
            toolkit.push_back(window);
    std::size_t insertAt = 0;
    while (
        insertAt < entries.size() && (entries[insertAt].child || entries[insertAt].familyLevel <= kToolkitDialogLevel))
        ++insertAt;
    std::vector<Window*> owners(stacking.begin(), stacking.end());
    for (QWindow* window : toolkit) {
        ManagedWindowEntry entry;
        entry.level = entry.familyLevel = kToolkitDialogLevel;
        entry.role = WindowRole::Dialog;
        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
        ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(insertAt), static_cast<std::uint32_t>(window->winId()));
        owners.insert(owners.begin() + static_cast<std::ptrdiff_t>(insertAt), nullptr);
        ++insertAt;
    }
    std::erase_if(
        m_toolkitHints, [&](const auto& told) { return std::find(ids.begin(), ids.end(), told.first) == ids.end(); });
    std::vector<WindowManagerHints> hints = windowManagerHints(entries);
    const bool windowManager = hasWindowManager();
    const std::vector<std::uint32_t> actual = windowManager ? x11::clientStackingOrder() : std::vector<std::uint32_t>();
    std::vector<std::uint32_t> managed;
    std::vector<std::uint32_t> unmanaged;
    for (std::size_t index = 0; index < entries.size(); ++index)
        (hints[index].overrideRedirect ? unmanaged : managed).push_back(ids[index]);
    std::vector<RestackRequest> requests;
    if (windowManager) {
        // A window that came under management since the last look: its place is asked for afresh.
        std::vector<std::uint32_t> present;
        for (const std::uint32_t id : managed)
            if (std::find(actual.begin(), actual.end(), id) != actual.end())
                present.push_back(id);
        std::sort(present.begin(), present.end());
        if (present != m_managedPresent) {
            m_managedPresent = std::move(present);
            m_restackRounds = 0;
        }
        requests = restackRequests(managed, actual);
    }
    // One round at a time (see kRestackSettleTime): a round goes out now, or one sent before still settles while
    // our order is not met (once it is, the round is over).
    const bool roundSent = !requests.empty() && !m_restackSettle->isActive();
    const bool roundSettling = !requests.empty() && !roundSent;
    // Ours or a window of a program asked for in front (see ProgramInFront.h): while that window is, ours leave
    // the layer above ordinary windows, so that it stands in front with nothing of its own changed.
    const std::vector<std::uint32_t> lookedAt = windowManager ? actual : x11::rootStackingOrder();
    const InFrontDecision inFront = lookInFront(lookedAt, ids, managed, windowManager, roundSent, roundSettling);
    if (inFront.oursStepDown)
        for (WindowManagerHints& hint : hints)
            std::erase(hint.states, "_NET_WM_STATE_ABOVE");
    for (std::size_t index = 0; index < entries.size(); ++index) {
        std::uint32_t transientFor = hints[index].transientFor ? ids[*hints[index].transientFor] : 0;
        // A window manager ignores a window's being transient for a window it does not manage (yet)
        // and does not look again once it does: the window is told when the other one is managed.
        if (windowManager && std::find(actual.begin(), actual.end(), transientFor) == actual.end())
            transientFor = 0;
        if (auto* window = static_cast<QtWindow*>(owners[index])) {
            window->applyMappedHints(hints[index], transientFor, windowManager);
        } else {
            // Told once: each change of a state makes the window manager restack.
            const std::pair<WindowManagerHints, std::uint32_t> told(hints[index], transientFor);
            if (const auto found = m_toolkitHints.find(ids[index]);
                found == m_toolkitHints.end() || found->second != told) {
                x11::setTransientFor(ids[index], transientFor);
                x11::setWindowStates(ids[index], windowManager, hints[index].states);
                m_toolkitHints[ids[index]] = told;
            }
        }
    }
    if (!windowManager) {
        // The X server keeps the order we give: every window raised in turn; while a window of a program the user
        // asked for stands in front, the windows of the programs asked for stand above our managed ones as they
        // stood (the converter's question below the statement it opened), that one on top.
        x11::raiseWindows(managed);
        if (m_programInFront.window != 0) {
            std::vector<std::uint32_t> lifted;
            for (const std::uint32_t window : lookedAt)
                if (window != m_programInFront.window &&
                    std::find(m_windowsAskedFor.begin(), m_windowsAskedFor.end(), window) != m_windowsAskedFor.end())
                    lifted.push_back(window);
            lifted.push_back(m_programInFront.window);
            x11::raiseWindows(lifted);
        }
        x11::raiseWindows(unmanaged);
        m_rootOrderLeft = x11::viewableWindows(x11::rootStackingOrder());
        return;
    }
    if (requests.empty()) {
        m_restackRounds = 0;
        m_restackSettle->stop();
    } else if (roundSent) {
        for (const RestackRequest& request : requests)
            x11::requestRestack(request.window, request.sibling, m_netRestack);
        m_restackSettle->start(kRestackSettleTime * (1 << std::min(m_restackRounds, kRestackBackOffSteps)));
        ++m_restackRounds;
    }
    // The window in front is asked for after a round of ours, so that the window manager lifts it last.
    std::uint32_t top = 0;
    for (const std::uint32_t id : managed)
        if (std::find(actual.begin(), actual.end(), id) != actual.end())
            top = id;
    if (inFront.lift != 0)
        x11::requestRestack(inFront.lift, top, m_netRestack);
    if (inFront.bringInFront != 0)
        x11::bringInFrontOf(inFront.bringInFront, top, m_netRestack);
    // The unmanaged windows above everything the window manager stacks.
    x11::raiseWindows(unmanaged);
}

} // namespace platform
