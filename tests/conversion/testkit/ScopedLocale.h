#pragma once

// Switches the process to another locale (C++ global locale and the C library's) for one test and back
// to "C" afterwards. Tests skip themselves when the locale is not installed:
//   testkit::ScopedLocale locale("de_DE.UTF-8");
//   if (!locale.active()) GTEST_SKIP() << "de_DE.UTF-8 is not installed";

#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>

namespace testkit {

class ScopedLocale {
public:
    explicit ScopedLocale(const std::string& name)
    {
        try {
            std::locale::global(std::locale(name));
        } catch (const std::runtime_error&) {
            return;
        }
        if (std::setlocale(LC_ALL, name.c_str()) == nullptr) {
            std::locale::global(std::locale::classic());
            return;
        }
        m_active = true;
    }
    ~ScopedLocale()
    {
        if (m_active) {
            std::locale::global(std::locale::classic());
            std::setlocale(LC_ALL, "C");
        }
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    bool active() const { return m_active; }

private:
    bool m_active = false;
};

} // namespace testkit
