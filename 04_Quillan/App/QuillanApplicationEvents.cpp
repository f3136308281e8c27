// The facade's event filter and notification handlers.

#include "04_Quillan/App/QuillanAppDelegate.h"
#include "04_Quillan/App/QuillanApplication.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/graphics/ContentArchiving.h"
#include "platform/ui/PenAwareNode.h"
#include "platform/ui/WindowSystem.h"

#include <algorithm>

// Looks at an event and returns true only for a key press that the delegate took as a key
// equivalent; mouse events are passed on to m_vc and still return false. The mouse branches share
// m_systemCursorMovingWindow with the window notifications: a window about to move sets it, the
// end of the move, the closing or the next press clears it. The other handlers take their data
// from the notification's userInfo and do nothing when it is missing.
bool QuillanApplication::sendEvent(const platform::Event& event)
{
    // Read before the switch, so that it keeps the state from before anything the handling below
    // changes.
    m_appIsActiveBeforeEvent = platform::WindowSystem::shared().isActive();
    constexpr std::uint64_t kKeyEquivalentModifiers =
        platform::EventModifierFlag::Alternate | platform::EventModifierFlag::Command;
    switch (event.type) {
    case platform::EventType::KeyDown:
        // One of the two modifiers is enough. A press with only Shift or Control never reaches the
        // delegate here.
        if ((event.modifierFlags & kKeyEquivalentModifiers) && handleKeyEquivalent(event))
            return true;
        break;
    case platform::EventType::LeftMouseDown: {
        // An event without a window gives a null view, which activateWithContentClick still
        // receives.
        platform::PenAwareNode* view =
            event.window ? event.window->frameView().hitTest(event.locationInWindow) : nullptr;
        activateWithContentClick(view);
        // A press while a window is being moved is not forwarded. The pointer is cleared either
        // way, so one move holds back at most one press, even if its end is never announced.
        if (!m_systemCursorMovingWindow && m_vc)
            m_vc->sendMouseDownEventToSystemCursorController(event);
        m_systemCursorMovingWindow = nullptr;
        break;
    }
    case platform::EventType::RightMouseDown:
        // Unlike the left button, a right press needs a window to be forwarded and activates
        // nothing.
        if (event.window && !m_systemCursorMovingWindow && m_vc)
            m_vc->sendMouseDownEventToSystemCursorController(event);
        m_systemCursorMovingWindow = nullptr;
        break;
    case platform::EventType::LeftMouseDragged:
    case platform::EventType::LeftMouseUp:
    case platform::EventType::RightMouseDragged:
    case platform::EventType::RightMouseUp:
        // Drags and releases are forwarded even while a window is being moved.
        if (m_vc)
            m_vc->sendMouseTrackingEventToSystemCursorController(event);
        break;
    default: break;
    }
    return false;
}

bool QuillanApplication::handleKeyEquivalent(const platform::Event& event)
{
    return m_delegate && m_delegate->handleKeyEquivalent(event);
}

bool QuillanApplication::validateUserInterfaceItem(const std::string& action) const
{
    // Only hiding has a condition; every other name, known or not, counts as enabled.
    if (action == "hide:")
        return !platform::WindowSystem::shared().isHidden();
    return true;
}

// --- Notification handlers -----------------------------------------------------------------------------

void QuillanApplication::contentsDidClicked(const platform::Notification& notification)
{
    const auto found = notification.userInfo.find(kGraphicCanvasClickedPenKey);
    // A missing key and a value that gives no integer end the same way, with no pen and an early
    // return.
    const std::optional<std::int64_t> identifier =
        found == notification.userInfo.end() ? std::nullopt : found->second.asInteger();
    ZAMVirtualHIDMouseInterface* pen = identifier ? virtualMouseFromIdentifier(*identifier) : nullptr;
    if (!pen)
        return;
    const ZAMVirtualHIDMouseInterface* last = m_lastOperationUser;
    const auto siblings = pen->siblingPens();
    // No earlier user counts as the same user. A touch device also counts when one of its siblings
    // was last: if pen A was last and its sibling touch device clicks, this is true; if an
    // unrelated pen B clicks, it is false and the sub panel stays open unless a drawing tool or
    // the eraser is on.
    const bool sameUser = !last || pen->isEqualTo(*last) ||
        (pen->deviceType() == ZAMVirtualHIDMouseInterface::kDeviceTypeTouch &&
            std::any_of(siblings.begin(), siblings.end(),
                [last](const ZAMVirtualHIDMouseInterface* sibling) { return sibling && sibling->isEqualTo(*last); }));
    const bool drawingTools = m_toolBarWindowController && m_toolBarWindowController->isDrawingToolsButtonOn();
    const bool eraser = m_toolBarWindowController && m_toolBarWindowController->isEraserButtonOn();
    if (drawingTools || sameUser || eraser)
        closeZAMSubPanel();
    if (m_quickToolBarManager) {
        // Closed for the clicking pen whatever the tests above gave.
        m_quickToolBarManager->closeQuickToolBarControl(pen);
        m_quickToolBarManager->updateUndoRedoButton();
    }
}

void QuillanApplication::cameraImageDidCaptured(const platform::Notification& notification)
{
    const auto found = notification.userInfo.find(kZAMCamera_ImageKey);
    const platform::Bytes* data = found == notification.userInfo.end() ? nullptr : found->second.asData();
    if (!data || !m_toolBarWindowController)
        return;
    const std::optional<platform::Image> picture =
        platform::KeyedUnarchiver::unarchivedObjectOfClass<platform::Image>(*data, nullptr);
    // Data that does not unarchive to an image, or gives an invalid one, is dropped without a
    // message.
    if (picture && picture->isValid())
        m_toolBarWindowController->insertCameraImage(*picture, this);
}

void QuillanApplication::screenDidChange(const platform::Notification&)
{
    closeZAMSubPanel();
}

void QuillanApplication::someWindowWillMove(const platform::Notification& notification)
{
    // Moves that carry a sender key are not recorded, and neither are those of cursor windows
    // below.
    if (notification.userInfo.contains(kZAMEventSenderKey))
        return;
    const auto window = platform::WindowSystem::shared().windowForIdentity(notification.object);
    if (!window || window->isKindOfClass(kZAMCursorWindowClass))
        return;
    // A plain pointer that does not keep the window alive; these handlers only compare it or test
    // it for null.
    m_systemCursorMovingWindow = window.get();
}

void QuillanApplication::someWindowDidMove(const platform::Notification& notification)
{
    // The end of another window's move leaves the record alone.
    if (notification.object && notification.object == m_systemCursorMovingWindow)
        m_systemCursorMovingWindow = nullptr;
}

void QuillanApplication::someWindowWillClose(const platform::Notification& notification)
{
    // A window closed in mid-move is forgotten too, so the pointer does not outlast it and match a
    // later window at the same address.
    someWindowDidMove(notification);
}
