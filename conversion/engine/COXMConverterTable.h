#pragma once

#include <functional>
#include <memory>
#include <string>

class CBaseConverter;

// The converters of the file formats, one per file extension (".zam", ".iwb", ".dzv", ".dzv2"). Each
// format registers its converter's constructor here once at start-up; the engine looks the extension up
// exactly and case-sensitively for every conversion.
class COXMConverterTable {
public:
    using Factory = std::function<std::unique_ptr<CBaseConverter>()>;

    // Registers (or replaces) the converter of an extension, which includes its leading ".".
    static void registerConverter(const std::string& extension, Factory factory);
    static void unregisterConverter(const std::string& extension);
    // A new converter for the extension; null when none is registered.
    static std::unique_ptr<CBaseConverter> createConverter(const std::string& extension);

    // Registers a converter for as long as it lives and restores what was registered before; for tests
    // that give the engine a converter of their own.
    class ScopedRegistration {
    public:
        ScopedRegistration(std::string extension, Factory factory);
        ~ScopedRegistration();
        ScopedRegistration(const ScopedRegistration&) = delete;
        ScopedRegistration& operator=(const ScopedRegistration&) = delete;

    private:
        std::string m_extension;
        Factory m_previous;
    };

    // Registers the converter class T for an extension.
    template <typename T>
    static void registerConverterClass(const std::string& extension)
    {
        registerConverter(extension, [] { return std::unique_ptr<CBaseConverter>(std::make_unique<T>()); });
    }

private:
    static Factory exchange(const std::string& extension, Factory factory);
};
