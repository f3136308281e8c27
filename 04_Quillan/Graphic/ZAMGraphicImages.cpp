#include "04_Quillan/Graphic/ZAMGraphicImages.h"

#include <QString>

#include <map>
#include <mutex>
#include <string>

// Resources of a static library must be registered by hand before first use; the macro
// declares its function in the enclosing namespace, so this stays at global scope.
static void initialiseResources()
{
    Q_INIT_RESOURCE(ZAMGraphicResources);
}

QImage ZAMGraphicImageNamed(std::string_view name)
{
    static std::once_flag resourcesOnce;
    std::call_once(resourcesOnce, initialiseResources);

    static std::mutex mutex;
    static std::map<std::string, QImage, std::less<>> cache;
    std::lock_guard lock(mutex);
    auto found = cache.find(name);
    if (found != cache.end())
        return found->second;
    QImage image(QStringLiteral(":/images/") + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    cache.emplace(std::string(name), image);
    return image;
}
