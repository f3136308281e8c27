#pragma once

#include "platform/media/CaptureSession.h"

#include <cstdint>
#include <memory>

// The two capture sessions of one camera-window session: video, and a separate one for the sound of
// the maker's document cameras. Main thread.
class ZAMSessionManager {
public:
    ZAMSessionManager();
    ~ZAMSessionManager();
    ZAMSessionManager(const ZAMSessionManager&) = delete;
    ZAMSessionManager& operator=(const ZAMSessionManager&) = delete;

    platform::CaptureSession* videoSession() const { return m_session.get(); }
    // The separate audio session for kinds above 1 (the maker's document cameras), else the video session.
    platform::CaptureSession* audioSession() const;
    std::int32_t cameraDeviceKind() const { return m_cameraDeviceKind; }
    void setCameraDeviceKind(std::int32_t kind) { m_cameraDeviceKind = kind; }

    bool isRunning() const;
    void stopRunning();
    void removeAllInput();
    void removeAllOutput();
    // Takes the object out of whichever session holds it.
    void removeInput(const std::shared_ptr<platform::CaptureDeviceInput>& input);
    void removeOutput(const std::shared_ptr<platform::CaptureOutput>& output);

private:
    std::unique_ptr<platform::CaptureSession> m_session;
    std::unique_ptr<platform::CaptureSession> m_audioSession;
    std::int32_t m_cameraDeviceKind = -1;
};
