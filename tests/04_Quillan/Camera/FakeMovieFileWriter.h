/*
 * Takes the movie file writer's place behind the ZAMMovieFileWriting interface, so a test can look
 * at what a controller asked for while no movie is written. The two data outputs are made with the
 * object and stay the same objects for its whole life: createSession puts them into the manager's
 * sessions, disposeSession takes them out, and replaceAudioDataOutput does both for the audio one.
 * These three reach a session only once setSessionManager has supplied a manager. Calls are noted
 * as text lines in one log, while the delegate and the recording start time are stored without an
 * entry.
 */
#pragma once

#include "04_Quillan/Camera/ZAMCameraServices.h"
#include "04_Quillan/Camera/ZAMSessionManager.h"

#include <string>
#include <vector>

// The movie file writer of the controller tests: it keeps a video and an audio data output in the
// sessions as the writer does, records every call in order, and starts as `startResult` says.
class FakeMovieFileWriter : public ZAMMovieFileWriting {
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
    // Held weakly, so the fake does not keep its delegate alive; delegate() gives null once the
    // owner has let it go.
    void setDelegate(std::weak_ptr<ZAMMovieFileWriterDelegate> delegate) override { m_delegate = std::move(delegate); }
    void setTimeLapse(bool timeLapse) override
    {
        m_timeLapse = timeLapse;
        m_calls.push_back(timeLapse ? "setTimeLapse YES" : "setTimeLapse NO");
    }
    bool startWriterToOutputFileURL(const std::filesystem::path& url) override
    {
        m_calls.push_back("startWriterToOutputFileURL " + url.string());
        // Kept even when startResult makes the start fail, so a test can still read which file was
        // asked for.
        m_url = url;
        return startResult;
    }
    void setRecordingStartTime(double seconds) override { recordingStartTime = seconds; }
    void stopWriter() override { m_calls.push_back("stopWriter"); }

    std::shared_ptr<ZAMMovieFileWriterDelegate> delegate() const { return m_delegate.lock(); }
    const std::filesystem::path& url() const { return m_url; }
    bool timeLapse() const { return m_timeLapse; }
    bool startResult = true;
    double recordingStartTime = 0.0;

    const std::vector<std::string>& calls() const { return m_calls; }
    const std::shared_ptr<platform::CaptureDeviceInput>& audioDeviceInput() const { return m_audioInput; }
    const std::shared_ptr<platform::AudioDataOutput>& audioDataOutput() const { return m_audioOutput; }
    const std::shared_ptr<platform::VideoDataOutput>& videoDataOutput() const { return m_videoOutput; }

private:
    // Not owned: the manager has to outlive the calls that use it.
    ZAMSessionManager* m_sessionManager = nullptr;
    std::shared_ptr<platform::VideoDataOutput> m_videoOutput = std::make_shared<platform::VideoDataOutput>();
    std::shared_ptr<platform::AudioDataOutput> m_audioOutput = std::make_shared<platform::AudioDataOutput>();
    // Has no accessor; a test sees it through the device ID in the log.
    std::shared_ptr<platform::CaptureDeviceInput> m_videoInput;
    std::shared_ptr<platform::CaptureDeviceInput> m_audioInput;
    std::vector<std::string> m_calls;
    std::weak_ptr<ZAMMovieFileWriterDelegate> m_delegate;
    std::filesystem::path m_url;
    bool m_timeLapse = false;
};

inline void FakeMovieFileWriter::setSessionManager(ZAMSessionManager* sessionManager)
{
    m_sessionManager = sessionManager;
    m_calls.push_back("setSessionManager");
}

inline void FakeMovieFileWriter::createSession()
{
    m_calls.push_back("createSession");
    // The call is already in the log here; without a manager that entry is its whole effect.
    if (!m_sessionManager)
        return;
    // A further createSession after disposeSession adds these same two objects, so pointers a test
    // took earlier still name the outputs in use.
    m_sessionManager->videoSession()->addOutput(m_videoOutput);
    m_sessionManager->audioSession()->addOutput(m_audioOutput);
}

inline void FakeMovieFileWriter::disposeSession()
{
    m_calls.push_back("disposeSession");
    if (!m_sessionManager)
        return;
    m_sessionManager->removeOutput(m_videoOutput);
    m_sessionManager->removeOutput(m_audioOutput);
}

inline void FakeMovieFileWriter::setVideoDeviceInput(std::shared_ptr<platform::CaptureDeviceInput> input)
{
    // Stored before the text is built, because the move leaves `input` empty. A null input clears
    // the stored one and is logged as "setVideoDeviceInput none".
    m_videoInput = std::move(input);
    m_calls.push_back(
        m_videoInput ? "setVideoDeviceInput " + m_videoInput->device()->uniqueID() : "setVideoDeviceInput none");
}

inline void FakeMovieFileWriter::setAudioDeviceInput(std::shared_ptr<platform::CaptureDeviceInput> input)
{
    m_audioInput = std::move(input);
    m_calls.push_back(
        m_audioInput ? "setAudioDeviceInput " + m_audioInput->device()->uniqueID() : "setAudioDeviceInput none");
}

inline void FakeMovieFileWriter::setKyrnoCamera(bool kyrno)
{
    m_calls.push_back(kyrno ? "setKyrnoCamera YES" : "setKyrnoCamera NO");
}

// Takes out and adds back the same object, so audioDataOutput() gives the same pointer before and
// after; the log entry is what shows the replacement.
inline void FakeMovieFileWriter::replaceAudioDataOutput()
{
    m_calls.push_back("replaceAudioDataOutput");
    if (!m_sessionManager)
        return;
    m_sessionManager->removeOutput(m_audioOutput);
    m_sessionManager->audioSession()->addOutput(m_audioOutput);
}

inline void FakeMovieFileWriter::setCheckCanRecording(bool check)
{
    m_calls.push_back(check ? "setCheckCanRecording YES" : "setCheckCanRecording NO");
}

// The magnification and both rectangles are dropped and the logged name is shortened, so a test
// can check when the setting came but not its values.
inline void FakeMovieFileWriter::setCameraViewSettingDocRectVisRect(
    double, const platform::Rect&, const platform::Rect&)
{
    m_calls.push_back("setCameraViewSetting");
}

inline void FakeMovieFileWriter::setDeviceWasDisconnected(bool disconnected)
{
    m_calls.push_back(disconnected ? "setDeviceWasDisconnected YES" : "setDeviceWasDisconnected NO");
}
