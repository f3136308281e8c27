/*
 * Holds the Qt hand-off to the main thread and the list behind the device pop-up, which keeps its
 * items, one selected index and the menu's state.
 */
#include "04_Quillan/Camera/ZAMCameraServices.h"

#include "platform/foundation/MainThread.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

class QtMainThread : public ZAMCameraMainThread {
public:
    void post(std::function<void()> task) override
    {
        // Without an application object the task is not queued.
        if (QCoreApplication::instance())
            platform::postToMainThread(std::move(task));
    }
    void postAfter(double seconds, std::function<void()> task) override
    {
        // The timer starts on the main thread, whichever thread asks.
        post([milliseconds = static_cast<int>(seconds * 1000.0), task = std::move(task)]() mutable {
            // With the application object as context, a pending task is dropped when that object
            // is destroyed.
            QTimer::singleShot(milliseconds, QCoreApplication::instance(), std::move(task));
        });
    }
};

} // namespace

ZAMCameraMainThread& ZAMCameraMainThread::qtMainThread()
{
    static QtMainThread mainThread;
    return mainThread;
}

void ZAMCameraDevicePopUpModel::removeAllItems()
{
    m_items.clear();
    m_selected = -1;
}

void ZAMCameraDevicePopUpModel::addItem(Item item)
{
    m_items.push_back(std::move(item));
}

void ZAMCameraDevicePopUpModel::selectItemAtIndex(int index)
{
    // An index out of range leaves the earlier selection standing.
    if (index >= 0 && index < numberOfItems())
        m_selected = index;
}

void ZAMCameraDevicePopUpModel::pick(int index)
{
    if (index < 0 || index >= numberOfItems())
        return;
    // Selection and menu are settled first, so the action reads the new choice.
    m_selected = index;
    m_menuMouse = nullptr;
    if (m_action)
        m_action();
}
