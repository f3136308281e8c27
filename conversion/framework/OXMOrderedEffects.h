#pragma once

#include <functional>
#include <vector>

// Effects that leave the work (the host's notes, a note made once per import), which work done ahead on a worker
// thread keeps instead of carrying out, so that the thread that hands the work on in order carries them out in
// that order: the notes of a document converted page by page on several threads come as when one thread
// converts every page. An effect is kept past the work it comes from, which may be gone (a document whose reading
// failed) when it is carried out: it holds what it needs by value, or what outlives the whole conversion, and
// changes no document; the work makes its own changes in order itself.
class OXMOrderedEffects {
public:
    OXMOrderedEffects() = default;
    OXMOrderedEffects(const OXMOrderedEffects&) = delete;
    OXMOrderedEffects& operator=(const OXMOrderedEffects&) = delete;
    // Not while a thread keeps its effects in it.
    OXMOrderedEffects(OXMOrderedEffects&&) = default;
    OXMOrderedEffects& operator=(OXMOrderedEffects&&) = default;

    // Carries the effect out at once, or keeps it when this thread is keeping its effects (Keeping).
    static void carryOut(std::function<void()> effect);

    // Carries out the effects kept, in the order they came, and forgets them. On a thread that keeps its own
    // effects (work done ahead inside work done ahead) they are handed on to that keeping, in the same order.
    void carryOutKept();

    // While it lives, the effects of this thread are kept in `effects`.
    class Keeping {
    public:
        explicit Keeping(OXMOrderedEffects& effects);
        ~Keeping();
        Keeping(const Keeping&) = delete;
        Keeping& operator=(const Keeping&) = delete;

    private:
        OXMOrderedEffects* m_previous;
    };

private:
    std::vector<std::function<void()>> m_kept;
};
