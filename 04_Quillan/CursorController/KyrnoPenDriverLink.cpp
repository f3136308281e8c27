/*
 * Answers both driver lookups with a null pointer, which callers must test.
 */
#include "04_Quillan/CursorController/KyrnoPenDriverLink.h"

std::shared_ptr<DriverAppPrivateProtocol> lookUpDriverAppPrivateService()
{
    return nullptr;
}

std::shared_ptr<DriverAppProtocol> lookUpDriverAppService()
{
    return nullptr;
}
