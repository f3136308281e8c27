// The owner of the per-pen quick tool bars.

#include "04_Quillan/ToolBar/ZAMQuickToolBarManager.h"

#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/ToolBar/ZAMQuickToolBarPages.h"
#include "04_Quillan/ToolBar/ZAMQuickToolBarWindowController.h"

// Without services a default set is made, so m_services is never null. m_lifetime holds a pointer
// to the manager, and queued closes test through it whether the manager still exists.
ZAMQuickToolBarManager::ZAMQuickToolBarManager(std::shared_ptr<ZAMToolWindowServices> services)
    : m_services(services ? std::move(services) : std::make_shared<ZAMToolWindowServices>()),
      m_lifetime(std::make_shared<ZAMQuickToolBarManager*>(this))
{
}

ZAMQuickToolBarManager::~ZAMQuickToolBarManager()
{
    // The weak references in queued closes stop resolving before the bars go, so a close still
    // waiting in the main loop finds nothing to do.
    m_lifetime.reset();
    m_quickToolBarControllerArray.clear();
}

std::optional<std::int64_t> ZAMQuickToolBarManager::identity(const ZAMVirtualHIDMouseInterface* pen)
{
    return pen ? std::optional<std::int64_t>(pen->identifierValue()) : std::nullopt;
}

// --- Showing -----------------------------------------------------------------------------------------------

void ZAMQuickToolBarManager::showQuickToolBarWindowWithLocation(
    platform::Point location, ZAMVirtualHIDMouseInterface* pen)
{
    if (!pen)
        return;
    // Bars of vanished pens go first, so they neither count towards the limit nor shift the index
    // looked up below.
    closeQuickToolBarsOfRemovedPens();
    m_services->closeZAMSubPanel();
    m_services->setLastOperationUser(pen);
    m_services->updatePenSettingsButton();
    const std::optional<std::int64_t> owner = identity(pen);
    const int index = getTargetOwnerIndex(owner);
    if (index >= 0) {
        m_quickToolBarControllerArray[static_cast<std::size_t>(index)]->showQuickToolBarWindowWithLocation(location);
        return;
    }
    // At the limit the oldest bar makes room: with bars of A, B and C, a request from D drops A at
    // index 0 and D's bar ends up at index 2.
    if (m_quickToolBarControllerArray.size() >= kMaxQuickToolBars)
        removeAt(0);
    m_quickToolBarControllerArray.push_back(std::make_unique<ZAMQuickToolBarWindowController>(*this, owner));
    setOwner(owner, getTargetOwnerIndex(owner));
    m_quickToolBarControllerArray.back()->showQuickToolBarWindowWithLocation(location);
}

// --- Closing -----------------------------------------------------------------------------------------------

void ZAMQuickToolBarManager::closeQuickToolBarControl(ZAMActionSender* penOrControl)
{
    if (!penOrControl) {
        closeAllQuickToolBarLater();
        return;
    }
    // A pen is itself an action sender, so the cast tells it from a control, for which the
    // services name the acting pen.
    auto* pen = dynamic_cast<ZAMVirtualHIDMouseInterface*>(penOrControl);
    if (!pen)
        pen = m_services->virtualHIDMouseWithSender(penOrControl);
    // A control without an acting pen closes nothing.
    if (pen)
        closeQuickToolBarLater(pen->identifierValue());
}

void ZAMQuickToolBarManager::closeQuickToolBarLater(std::optional<std::int64_t> pen)
{
    if (!pen)
        return;
    // Only the identity travels with the closure, so a bar handed on in the meantime is not closed
    // for its former owner. An empty identity queues nothing.
    m_services->postToMainThread([lifetime = std::weak_ptr(m_lifetime), pen] {
        if (const auto self = lifetime.lock())
            (*self)->closeQuickToolBar(pen);
    });
}

void ZAMQuickToolBarManager::closeAllQuickToolBarLater()
{
    m_services->postToMainThread([lifetime = std::weak_ptr(m_lifetime)] {
        if (const auto self = lifetime.lock())
            (*self)->closeAllQuickToolBar();
    });
}

bool ZAMQuickToolBarManager::closeQuickToolBar(std::optional<std::int64_t> pen)
{
    closeQuickToolBarsOfRemovedPens();
    const int index = getTargetOwnerIndex(pen);
    if (index < 0)
        return false;
    removeAt(static_cast<std::size_t>(index));
    return true;
}

void ZAMQuickToolBarManager::closeAllQuickToolBar()
{
    for (const auto& bar : m_quickToolBarControllerArray)
        bar->close();
    m_quickToolBarControllerArray.clear();
}

void ZAMQuickToolBarManager::removeAt(std::size_t index)
{
    // Out of the list first: the bar's destruction may call back into the manager.
    std::unique_ptr<ZAMQuickToolBarWindowController> bar = std::move(m_quickToolBarControllerArray[index]);
    m_quickToolBarControllerArray.erase(m_quickToolBarControllerArray.begin() + static_cast<std::ptrdiff_t>(index));
    bar->close();
}

void ZAMQuickToolBarManager::closeQuickToolBarsOfRemovedPens()
{
    // Counts down because removeAt erases from the list: the bars that shift are those already
    // checked.
    for (std::size_t index = m_quickToolBarControllerArray.size(); index-- > 0;)
        if (!m_quickToolBarControllerArray[index]->ownerPen())
            removeAt(index);
}

// --- Owners ------------------------------------------------------------------------------------------------

int ZAMQuickToolBarManager::getTargetOwnerIndex(std::optional<std::int64_t> pen) const
{
    // An empty identity matches no bar, not even one without an owner.
    if (!pen)
        return -1;
    for (std::size_t index = 0; index < m_quickToolBarControllerArray.size(); ++index)
        if (m_quickToolBarControllerArray[index]->owner() == pen)
            return static_cast<int>(index);
    return -1;
}

// An index out of range is ignored, so a -1 from getTargetOwnerIndex can be passed straight in.
// The pages keep their own copy of the owner, which they use for marking and as the old owner in a
// hand-over; all four have to change with the bar.
void ZAMQuickToolBarManager::setOwner(std::optional<std::int64_t> pen, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_quickToolBarControllerArray.size())
        return;
    ZAMQuickToolBarWindowController& bar = *m_quickToolBarControllerArray[static_cast<std::size_t>(index)];
    bar.setOwner(pen);
    for (int page = 0; page < 4; ++page)
        bar.page(page).setOwner(pen);
}

void ZAMQuickToolBarManager::updateQuickToolBarOwner(
    std::optional<std::int64_t> oldOwner, std::optional<std::int64_t> newOwner)
{
    m_services->closeZAMSubPanel();
    // A control without an acting pen hands nothing over.
    if (!newOwner || oldOwner == newOwner)
        return;
    // Both indices are taken before the owner changes, because afterwards two bars carry newOwner
    // and a search would stop at the first. If pen 5 has bar 0 and pen 7 has bar 1, a hand-over
    // from 5 to 7 gives bar 0 to 7 and closes the old bar 1.
    const int oldIndex = getTargetOwnerIndex(oldOwner);
    const int newIndex = getTargetOwnerIndex(newOwner);
    setOwner(newOwner, oldIndex);
    if (newIndex >= 0)
        removeAt(static_cast<std::size_t>(newIndex));
}

void ZAMQuickToolBarManager::quickToolBarWillMove(
    std::optional<std::int64_t> oldOwner, std::optional<std::int64_t> newOwner)
{
    updateQuickToolBarOwner(oldOwner, newOwner);
    if (!newOwner)
        return;
    m_services->setLastOperationUser(m_services->virtualMouseFromIdentifier(*newOwner));
    m_services->updatePenSettingsButton();
    // Searched again, because the hand-over can remove a bar and shift the indices.
    const int index = getTargetOwnerIndex(newOwner);
    if (index >= 0)
        m_quickToolBarControllerArray[static_cast<std::size_t>(index)]->updateTabView();
}

ZAMQuickToolBarWindowController* ZAMQuickToolBarManager::getControllerOfSelectedTraget(ZAMActionSender* control)
{
    const int index = getTargetOwnerIndex(identity(m_services->virtualHIDMouseWithSender(control)));
    return index < 0 ? nullptr : m_quickToolBarControllerArray[static_cast<std::size_t>(index)].get();
}

void ZAMQuickToolBarManager::updateUndoRedoButton()
{
    const bool canUndo = m_services->activeCanUndo();
    const bool canRedo = m_services->activeCanRedo();
    // The undo state is the same for every bar in the list, so it is asked once.
    for (const auto& bar : m_quickToolBarControllerArray) {
        bar->undoButton().setEnabled(canUndo);
        bar->redoButton().setEnabled(canRedo);
    }
}
