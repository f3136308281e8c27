/*
 * Plays the writer's part around a camera session: it attaches one video and one audio data output
 * to the manager's sessions, detaches them again, and logs each interface call as text. Both
 * outputs are made with the object and reused, so a later createSession attaches the same two. The
 * session manager is a borrowed pointer, and while it is null the session methods still log but
 * touch no session, so setSessionManager has to come before createSession.
 */
#include "04_Quillan/Camera/ZAMMovieFileWriterStandIn.h"
#include "04_Quillan/Camera/ZAMSessionManager.h"

void ZAMMovieFileWriterStandIn::setSessionManager(ZAMSessionManager* sessionManager)
{
    m_sessionManager = sessionManager;
    m_calls.push_back("setSessionManager");
}

void ZAMMovieFileWriterStandIn::createSession()
{
    m_calls.push_back("createSession");
    if (!m_sessionManager)
        return;
    m_sessionManager->videoSession()->addOutput(m_videoOutput);
    // The manager picks the audio session from the device kind set at this moment, so the kind has
    // to be set first.
    m_sessionManager->audioSession()->addOutput(m_audioOutput);
}

void ZAMMovieFileWriterStandIn::disposeSession()
{
    m_calls.push_back("disposeSession");
    if (!m_sessionManager)
        return;
    m_sessionManager->removeOutput(m_videoOutput);
    m_sessionManager->removeOutput(m_audioOutput);
}

void ZAMMovieFileWriterStandIn::setVideoDeviceInput(std::shared_ptr<platform::CaptureDeviceInput> input)
{
    m_videoInput = std::move(input);
    // The argument has been moved from, so the entry must be built from the member.
    m_calls.push_back(
        m_videoInput ? "setVideoDeviceInput " + m_videoInput->device()->uniqueID() : "setVideoDeviceInput none");
}

void ZAMMovieFileWriterStandIn::setAudioDeviceInput(std::shared_ptr<platform::CaptureDeviceInput> input)
{
    m_audioInput = std::move(input);
    m_calls.push_back(
        m_audioInput ? "setAudioDeviceInput " + m_audioInput->device()->uniqueID() : "setAudioDeviceInput none");
}

void ZAMMovieFileWriterStandIn::setKyrnoCamera(bool kyrno)
{
    m_calls.push_back(kyrno ? "setKyrnoCamera YES" : "setKyrnoCamera NO");
}

void ZAMMovieFileWriterStandIn::replaceAudioDataOutput()
{
    m_calls.push_back("replaceAudioDataOutput");
    if (!m_sessionManager)
        return;
    m_sessionManager->removeOutput(m_audioOutput);
    // Adding the same output again puts it in the session that fits the current device kind, which
    // may differ from the one it just left.
    m_sessionManager->audioSession()->addOutput(m_audioOutput);
}

void ZAMMovieFileWriterStandIn::setCheckCanRecording(bool check)
{
    m_calls.push_back(check ? "setCheckCanRecording YES" : "setCheckCanRecording NO");
}

void ZAMMovieFileWriterStandIn::setCameraViewSettingDocRectVisRect(double, const platform::Rect&, const platform::Rect&)
{
    m_calls.push_back("setCameraViewSetting");
}

void ZAMMovieFileWriterStandIn::setDeviceWasDisconnected(bool disconnected)
{
    m_calls.push_back(disconnected ? "setDeviceWasDisconnected YES" : "setDeviceWasDisconnected NO");
}
