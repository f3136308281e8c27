#include "conversion/framework/COXMToolsInterface.h"

namespace {
COXMToolsInterface* gSharedTools = nullptr;
}

void COXMToolsInterface::setSharedInterface(COXMToolsInterface* tools)
{
    gSharedTools = tools;
}

COXMToolsInterface* COXMToolsInterface::sharedInterface()
{
    return gSharedTools;
}

boost::filesystem::path OXMToolsGetWorkingPath()
{
    COXMToolsInterface* tools = COXMToolsInterface::sharedInterface();
    return tools ? tools->getWorkingPath() : boost::filesystem::path();
}
