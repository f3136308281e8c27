#pragma once

#include "04_Quillan/Camera/ZAMCameraServices.h"

#include <string>
#include <vector>

// Stands in for the movie file writer until recording is built: it keeps a video and an audio data
// output in the sessions as the writer does, and records every call in order.
class ZAMMovieFileWriterStandIn : public ZAMMovieFileWriting {
public:
    void setSessionManager(ZAMSessionManager* sessionManager) override;
    void createSession() override;
    void disposeSession() override;
    void setVideoDeviceInput(std::shared_ptr<platform::CaptureDeviceInput> input) override;
    void setAudioDeviceInput(std::shared_ptr<platform::CaptureDeviceInput> input) override;
    void setKyrnoCamera(bool kyrno) override;
    void replaceAudioDataOutput() override;
    void setCheckCanRecording(bool check) override;
    void setCameraViewSettingDocRectVisRect(
        double magnification, const platform::Rect& documentRect, const platform::Rect& visibleRect) override;
    void setDeviceWasDisconnected(bool disconnected) override;

    const std::vector<std::string>& calls() const { return m_calls; }
    const std::shared_ptr<platform::CaptureDeviceInput>& audioDeviceInput() const { return m_audioInput; }
    const std::shared_ptr<platform::AudioDataOutput>& audioDataOutput() const { return m_audioOutput; }
    const std::shared_ptr<platform::VideoDataOutput>& videoDataOutput() const { return m_videoOutput; }

private:
    ZAMSessionManager* m_sessionManager = nullptr;
    std::shared_ptr<platform::VideoDataOutput> m_videoOutput = std::make_shared<platform::VideoDataOutput>();
    std::shared_ptr<platform::AudioDataOutput> m_audioOutput = std::make_shared<platform::AudioDataOutput>();
    std::shared_ptr<platform::CaptureDeviceInput> m_videoInput;
    std::shared_ptr<platform::CaptureDeviceInput> m_audioInput;
    std::vector<std::string> m_calls;
};
