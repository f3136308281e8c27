/*
 * Turns source and destination file URLs into paths, moves the process into the construction
 * folder and runs one library conversion there. Each URL is checked before the directory changes,
 * so a bad one returns its negative status with the process untouched. Once the checks pass, the
 * status is whatever the virtual convertDZV returns.
 */
#include "DZVConverter/DZVConverter/CoreModule Interface/ConverterWrapper.h"

#include "DZVConverter/DZVConverter/Extensions, Utilities/Logging.h"

#include "outside/tarnby/CDZVConverter1to2.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fs = std::filesystem;

std::optional<fs::path> ConverterWrapper::getPathFromFileURL(const QUrl& url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QString path = url.toLocalFile();
    if (path.isEmpty())
        return std::nullopt;
    return fs::path(path.toStdString());
}

DZVConverterStatus ConverterWrapper::convertFile(
    const QUrl& source, const QUrl& destination, const std::string& password)
{
    const std::optional<fs::path> sourcePath = getPathFromFileURL(source);
    const std::optional<fs::path> destinationPath = getPathFromFileURL(destination);
    if (!sourcePath)
        return -103;
    if (!destinationPath)
        return -104;
    const std::optional<fs::path> construction = getPathFromFileURL(m_constructionFolderPath);
    if (!construction)
        return -104;
    // The working directory belongs to the whole process, not to this thread. A failed change is
    // only logged, and the conversion still runs.
    if (::chdir(construction->c_str()) != 0)
        VARNEL_LOG(Warning, std::string("Working directory not changed: ") + std::strerror(errno));
    return convertDZV(*sourcePath, *destinationPath, password);
}

std::int32_t ConverterWrapper::convertDZV(fs::path source, fs::path destination, std::string password)
{
    CDZVConverter1to2 converter;
    return converter.convertDZV(std::move(source), std::move(destination), std::move(password));
}
