/*
 * Delays each loss of activation by a one-shot timer, which a return to active cancels;
 * m_resignation is both that timer and the sign that a loss is pending.
 */
#include "platform/ui/ActivationChanges.h"

namespace platform {

ActivationChanges::ActivationChanges(
    std::function<void(bool active)> changed, std::function<bool()> lostToAnotherProgram)
    : m_changed(std::move(changed)), m_lostToAnotherProgram(std::move(lostToAnotherProgram))
{
}

ActivationChanges::~ActivationChanges() = default;

void ActivationChanges::noteActive(bool active)
{
    if (active) {
        // Back before the loss settled: nothing was lost.
        if (m_resignation) {
            m_resignation->invalidate();
            m_resignation.reset();
        }
        if (!m_active) {
            m_active = true;
            m_changed(true);
        }
        return;
    }
    if (!m_active || m_resignation)
        return;
    m_resignation = TimerScheduler::main().scheduledTimer(kSettleTime, false, [this] {
        // Cleared before the question below, so that after a refused loss the next one can start a
        // new timer.
        m_resignation.reset();
        if (m_lostToAnotherProgram && !m_lostToAnotherProgram())
            return;
        m_active = false;
        m_changed(false);
    });
}

} // namespace platform
