#pragma once

namespace platform {

// Installs an object as the shared one of its kind (the window system, the screen provider, the
// key injector, the main timer scheduler, ...) for the lifetime of the guard; afterwards the kind
// answers with its default again. `Install` is the kind's installer, which takes none to undo.
template <class Service, void (*Install)(Service*)>
class ScopedInstallation {
public:
    explicit ScopedInstallation(Service& service) { Install(&service); }
    ~ScopedInstallation() { Install(nullptr); }
    ScopedInstallation(const ScopedInstallation&) = delete;
    ScopedInstallation& operator=(const ScopedInstallation&) = delete;
};

} // namespace platform
