/*
 * Maps class names to constructors, so that objects can be made from the names stored in property
 * records. Lookups first make sure that the built-in classes are registered, then search one
 * process-wide map under a shared lock; registration takes the lock exclusively.
 */
#include "04_Quillan/Graphic/ZAMGraphic.h"

#include "04_Quillan/Graphic/ZAMBezierPath.h"
#include "04_Quillan/Graphic/ZAMCirclePath.h"
#include "04_Quillan/Graphic/ZAMGrouping.h"
#include "04_Quillan/Graphic/ZAMImage.h"
#include "04_Quillan/Graphic/ZAMLinePath.h"
#include "04_Quillan/Graphic/ZAMLink.h"
#include "04_Quillan/Graphic/ZAMRectanglePath.h"
#include "04_Quillan/Graphic/ZAMText.h"
#include "04_Quillan/Graphic/ZAMTrianglePath.h"
#include "04_Quillan/Graphic/ZAMVideo.h"

#include <map>
#include <mutex>
#include <shared_mutex>

namespace {

struct Registry {
    std::shared_mutex mutex;
    std::map<std::string, ZAMGraphicClassRegistry::Constructor, std::less<>> constructors;
};

// Built at the first call, so a registration made while other static objects are still being
// initialised finds a working map.
Registry& registry()
{
    static Registry instance;
    return instance;
}

template <class T>
void registerClass(const char* name)
{
    ZAMGraphicClassRegistry::registerClass(name, [] { return std::make_shared<T>(); });
}

} // namespace

// This must not call registerBuiltInGraphicClasses: the built-in classes come through here from
// inside its call_once, which would then wait for itself. A built-in name registered before the
// first lookup is replaced when the built-ins follow.
void ZAMGraphicClassRegistry::registerClass(std::string name, Constructor constructor)
{
    Registry& classes = registry();
    std::unique_lock lock(classes.mutex);
    classes.constructors[std::move(name)] = std::move(constructor);
}

bool ZAMGraphicClassRegistry::isRegistered(std::string_view name)
{
    registerBuiltInGraphicClasses();
    Registry& classes = registry();
    std::shared_lock lock(classes.mutex);
    return classes.constructors.find(name) != classes.constructors.end();
}

std::shared_ptr<ZAMGraphic> ZAMGraphicClassRegistry::makeGraphic(std::string_view name)
{
    registerBuiltInGraphicClasses();
    Constructor constructor;
    {
        Registry& classes = registry();
        std::shared_lock lock(classes.mutex);
        auto found = classes.constructors.find(name);
        if (found == classes.constructors.end())
            return nullptr;
        // The constructor is copied and runs after the lock is gone, so it may use the registry
        // itself without blocking on the mutex.
        constructor = found->second;
    }
    return constructor ? constructor() : nullptr;
}

void registerBuiltInGraphicClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerClass<ZAMGraphic>("ZAMGraphic");
        registerClass<ZAMBezierPath>("ZAMBezierPath");
        registerClass<ZAMPresetPenBezierPath>("ZAMPresetPenBezierPath");
        registerClass<ZAMLinePath>("ZAMLinePath");
        registerClass<ZAMCirclePath>("ZAMCirclePath");
        registerClass<ZAMRectanglePath>("ZAMRectanglePath");
        registerClass<ZAMTrianglePath>("ZAMTrianglePath");
        registerClass<ZAMGrouping>("ZAMGrouping");
        registerClass<ZAMImage>("ZAMImage");
        registerClass<ZAMText>("ZAMText");
        registerClass<ZAMLink>("ZAMLink");
        registerClass<ZAMVideo>("ZAMVideo");
    });
}
