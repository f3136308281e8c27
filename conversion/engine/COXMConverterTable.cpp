/*
 * Holds one process-wide map from file extension to converter factory, guarded by a mutex. Every
 * change goes through exchange, which swaps an entry and returns the old one, so that a scoped
 * registration can put it back.
 */
#include "conversion/engine/COXMConverterTable.h"

#include <map>
#include <mutex>
#include <utility>

#include "conversion/framework/CBaseConverter.h"

namespace {

std::mutex gTableMutex;

// Built on first use, so registrations made during static initialisation find it ready.
std::map<std::string, COXMConverterTable::Factory>& table()
{
    static std::map<std::string, COXMConverterTable::Factory> converters;
    return converters;
}

} // namespace

COXMConverterTable::Factory COXMConverterTable::exchange(const std::string& extension, Factory factory)
{
    std::lock_guard<std::mutex> lock(gTableMutex);
    auto& converters = table();
    Factory previous;
    if (auto found = converters.find(extension); found != converters.end()) {
        previous = std::move(found->second);
        converters.erase(found);
    }
    // An empty factory stores nothing, which makes a null exchange a removal.
    if (factory) {
        converters.emplace(extension, std::move(factory));
    }
    return previous;
}

void COXMConverterTable::registerConverter(const std::string& extension, Factory factory)
{
    exchange(extension, std::move(factory));
}

void COXMConverterTable::unregisterConverter(const std::string& extension)
{
    exchange(extension, nullptr);
}

std::unique_ptr<CBaseConverter> COXMConverterTable::createConverter(const std::string& extension)
{
    // The factory is copied under the lock but called after it, so it may use the table itself
    // without deadlock.
    Factory factory;
    {
        std::lock_guard<std::mutex> lock(gTableMutex);
        const auto& converters = table();
        if (auto found = converters.find(extension); found != converters.end()) {
            factory = found->second;
        }
    }
    return factory ? factory() : nullptr;
}

COXMConverterTable::ScopedRegistration::ScopedRegistration(std::string extension, Factory factory)
    : m_extension(std::move(extension)), m_previous(exchange(m_extension, std::move(factory)))
{
}

COXMConverterTable::ScopedRegistration::~ScopedRegistration()
{
    // An empty previous factory removes the entry. Nested registrations of one extension must end
    // in reverse order.
    exchange(m_extension, std::move(m_previous));
}
