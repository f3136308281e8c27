/*
 * Owns two capture sessions and lets callers treat them as one. The device kind decides which
 * session audioSession() hands out, and it can change at any time, so the removal and
 * running-state methods look at both sessions instead of trusting the current kind. Callers get
 * plain pointers that stay valid only as long as the manager lives.
 */
#include "04_Quillan/Camera/ZAMSessionManager.h"

#include <algorithm>

ZAMSessionManager::ZAMSessionManager()
    : m_session(std::make_unique<platform::CaptureSession>()),
      m_audioSession(std::make_unique<platform::CaptureSession>())
{
}

ZAMSessionManager::~ZAMSessionManager() = default;

platform::CaptureSession* ZAMSessionManager::audioSession() const
{
    // The initial kind -1, and kinds 0 and 1, share the main session; kind 2 is the first to get
    // the separate one.
    return m_cameraDeviceKind > 1 ? m_audioSession.get() : m_session.get();
}

bool ZAMSessionManager::isRunning() const
{
    return (m_session && m_session->isRunning()) || (m_audioSession && m_audioSession->isRunning());
}

void ZAMSessionManager::stopRunning()
{
    for (auto* session : {m_session.get(), m_audioSession.get()}) {
        if (session)
            session->stopRunning();
    }
}

void ZAMSessionManager::removeAllInput()
{
    for (auto* session : {m_session.get(), m_audioSession.get()}) {
        if (!session)
            continue;
        session->beginConfiguration();
        // The loop walks a copy because removeInput changes the list that inputs() returns.
        for (auto input : std::vector(session->inputs()))
            session->removeInput(input);
        session->commitConfiguration();
    }
}

void ZAMSessionManager::removeAllOutput()
{
    for (auto* session : {m_session.get(), m_audioSession.get()}) {
        if (!session)
            continue;
        session->beginConfiguration();
        for (const auto& output : session->outputs())
            session->removeOutput(output);
        session->commitConfiguration();
    }
}

void ZAMSessionManager::removeInput(const std::shared_ptr<platform::CaptureDeviceInput>& input)
{
    for (auto* session : {m_session.get(), m_audioSession.get()}) {
        if (!session)
            continue;
        session->beginConfiguration();
        const auto& inputs = session->inputs();
        // Pointers are compared, so only the very same input object matches; a null input removes
        // nothing, yet the begin and commit calls still pair up.
        if (input && std::find(inputs.begin(), inputs.end(), input) != inputs.end())
            session->removeInput(input);
        session->commitConfiguration();
    }
}

void ZAMSessionManager::removeOutput(const std::shared_ptr<platform::CaptureOutput>& output)
{
    for (auto* session : {m_session.get(), m_audioSession.get()}) {
        if (!session)
            continue;
        session->beginConfiguration();
        auto outputs = session->outputs();
        // The session is searched first because a caller cannot know which of the two holds the
        // output.
        if (output && std::find(outputs.begin(), outputs.end(), output) != outputs.end())
            session->removeOutput(output);
        session->commitConfiguration();
    }
}
