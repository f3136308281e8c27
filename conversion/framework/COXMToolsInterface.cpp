#include "conversion/framework/COXMToolsInterface.h"

#include <algorithm>
#include <atomic>

namespace {
// Installed on the main thread and read by conversion threads; the engine keeps the object alive
// while a conversion runs, so only the pointer itself needs to be shared safely.
std::atomic<COXMToolsInterface*> gSharedTools {nullptr};
} // namespace

void COXMToolsInterface::setSharedInterface(COXMToolsInterface* tools)
{
    gSharedTools.store(tools, std::memory_order_release);
}

COXMToolsInterface* COXMToolsInterface::sharedInterface()
{
    return gSharedTools.load(std::memory_order_acquire);
}

boost::filesystem::path OXMToolsGetWorkingPath()
{
    COXMToolsInterface* tools = COXMToolsInterface::sharedInterface();
    return tools ? tools->getWorkingPath() : boost::filesystem::path();
}

std::size_t OXMToolsConcurrentFileCreations()
{
    COXMToolsInterface* tools = COXMToolsInterface::sharedInterface();
    return tools ? std::max<std::size_t>(tools->concurrentFileCreations(), 1) : 1;
}
