#pragma once

#include "platform/ui/Event.h"

#include <QObject>

#include <functional>
#include <optional>

class QEvent;

namespace platform {

class QtWindowSystem;

// The events of our windows before Qt dispatches them: mouse presses, releases and moves and key
// presses and releases, each seen once (at its native window), translated into Events and handed
// to the handler, which answers whether it took the event (then Qt does not dispatch it).
class ApplicationEventFilter : public QObject {
public:
    using Handler = std::function<bool(const Event&)>;

    // Installs itself on the application object until destroyed.
    ApplicationEventFilter(const QtWindowSystem& windows, Handler handler);
    ~ApplicationEventFilter() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The Event of a Qt event sent to a native window, none for other kinds.
    static std::optional<Event> translate(const QtWindowSystem& windows, const QObject& target, const QEvent& event);
    static std::uint64_t modifierFlagsFromQt(Qt::KeyboardModifiers modifiers);

private:
    const QtWindowSystem& m_windows;
    Handler m_handler;
};

} // namespace platform
