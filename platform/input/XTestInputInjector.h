#pragma once

#include "platform/input/InputInjector.h"

#include <memory>
#include <mutex>
#include <string>

namespace platform {

// Posts through the XTest extension on a connection of its own to the X server of $DISPLAY (or of
// the display given), opened on first use, so it works from any thread: one lock serialises the
// connection (keys and pointer events come from the main thread and the input threads alike). Each key event presses the keys of its modifiers that are not held, sends the key,
// and releases those modifiers again, so no modifier is ever left down. Without an X server or
// XTest every post answers false.
class XTestInputInjector : public InputInjector {
public:
    explicit XTestInputInjector(std::string displayName = {});
    ~XTestInputInjector() override;

    bool postKeyEvent(std::uint16_t keyCode, bool down, std::uint64_t flags) override;
    bool postMouseEvent(MouseEventType type, double x, double y) override;
    // XWarpPointer on the injector's own connection.
    bool warpPointer(double x, double y) override;

private:
    struct Connection;
    Connection* connection();

    std::string m_displayName;
    std::mutex m_mutex;
    std::unique_ptr<Connection> m_connection;
    bool m_opened = false;
};

} // namespace platform
