#include "conversion/framework/OXMOrderedEffects.h"

#include <utility>

namespace {

// The effects that the calling thread keeps; none when it carries them out at once.
thread_local OXMOrderedEffects* tKeeping = nullptr;

} // namespace

void OXMOrderedEffects::carryOut(std::function<void()> effect)
{
    if (tKeeping != nullptr) {
        tKeeping->m_kept.push_back(std::move(effect));
        return;
    }
    effect();
}

void OXMOrderedEffects::carryOutKept()
{
    auto kept = std::exchange(m_kept, {});
    for (auto& effect : kept) {
        carryOut(std::move(effect));
    }
}

OXMOrderedEffects::Keeping::Keeping(OXMOrderedEffects& effects) : m_previous(std::exchange(tKeeping, &effects))
{
}

OXMOrderedEffects::Keeping::~Keeping()
{
    tKeeping = m_previous;
}
