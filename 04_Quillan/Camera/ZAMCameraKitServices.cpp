/*
 * Connects the camera interfaces to the window kit and to the shared device manager. Alert
 * requests all pass through one function that shows a catalogue kind and hands the result and
 * check box state to the caller's answer. Shields are kept in a map under running numbers, so
 * callers hold a number while ownership stays here until release. The device manager calls are
 * forwarded to the shared manager, and its audio devices are copied into plain name and ID pairs.
 */
#include "04_Quillan/Camera/ZAMCameraKitServices.h"

#include "04_Quillan/Camera/ZAMCameraDevice.h"
#include "04_Quillan/Camera/ZAMCameraDeviceManager.h"
#include "04_Quillan/Window/ZAMAlert.h"
#include "04_Quillan/Window/ZAMButton.h"
#include "04_Quillan/Window/ZAMShieldWindow.h"

void ZAMCameraCatalogueAlerts::alertConfirmSwitchCamera(std::function<void(int)> answer)
{
    // The check box state is dropped here because this answer takes only the result.
    show(kConfirmSwitchCamera, [answer = std::move(answer)](int result, int) {
        if (answer)
            answer(result);
    });
}

void ZAMCameraCatalogueAlerts::alertMediaPermissionError(std::function<void(int)> answer)
{
    show(kMediaPermissionError, [answer = std::move(answer)](int result, int) {
        if (answer)
            answer(result);
    });
}

void ZAMCameraCatalogueAlerts::alertNotSupportAudio(std::function<void(int, int)> answer)
{
    show(kNotSupportAudio, std::move(answer));
}

void ZAMCameraCatalogueAlerts::show(int kind, std::function<void(int, int)> answer)
{
    // The callback is bound to m_lifetime, which ties the answer to this object's life.
    ZAMAlert::alert()->showKind(kind,
        ZAMAlert::callback(m_lifetime, std::function<void(ZAMAlert&)>([answer = std::move(answer)](ZAMAlert& alert) {
            if (answer)
                answer(alert.result(), alert.checkBoxState());
        })));
}

ZAMCameraShieldWindows::ZAMCameraShieldWindows() = default;

ZAMCameraShieldWindows::~ZAMCameraShieldWindows()
{
    for (auto& [number, window] : m_shown)
        ZAMShieldWindow::releaseShieldWindow(std::move(window));
}

ZAMCameraShields::Shield ZAMCameraShieldWindows::showShieldWindowWithLevel(std::int32_t level)
{
    auto window = ZAMShieldWindow::showShieldWindowWithLevel(level);
    // Numbering starts at 1, so 0 can stand for no shield and a later release of it finds nothing.
    if (!window)
        return 0;
    const Shield number = m_next++;
    m_shown.emplace(number, std::move(window));
    return number;
}

void ZAMCameraShieldWindows::releaseShieldWindow(Shield shield)
{
    const auto found = m_shown.find(shield);
    if (found == m_shown.end())
        return;
    // The window leaves the map before it is released, so a repeated release of the same number
    // does nothing.
    auto window = std::move(found->second);
    m_shown.erase(found);
    ZAMShieldWindow::releaseShieldWindow(std::move(window));
}

void ZAMCameraShieldWindows::resetProcessingButton()
{
    ZAMButton::resetProcessingButton();
}

void ZAMCameraDeviceManagerService::startManager()
{
    ZAMCameraDeviceManager::startManager();
}

void ZAMCameraDeviceManagerService::terminateManager()
{
    ZAMCameraDeviceManager::terminateManager();
}

void ZAMCameraDeviceManagerService::refreshDevices()
{
    ZAMCameraDeviceManager::sharedCameraDeviceManager().refreshDevices();
}

std::vector<ZAMCameraDeviceManaging::AudioInput> ZAMCameraDeviceManagerService::refreshAudioDevices()
{
    ZAMCameraDeviceManager& manager = ZAMCameraDeviceManager::sharedCameraDeviceManager();
    // The refresh must precede the reading of the list, or the copy would show the earlier
    // devices.
    manager.refreshAudioDevices();
    std::vector<AudioInput> inputs;
    for (const auto& device : manager.audioDeviceList())
        inputs.push_back({device->name(), device->uniqueID()});
    return inputs;
}
