#pragma once

// The one place where the batch converter calls the conversion library libTarnby: file URLs become
// paths, the process's working directory becomes the construction folder, and one ".dzv" file is
// converted into ".dzv2" by a library object made and destroyed for that call.

#include "DZVConverter/DZVConverter/Usage situation Reasarching/ConversionResultGroup.h"

#include <QUrl>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

class ConverterWrapper {
public:
    explicit ConverterWrapper(QUrl constructionDir) : m_constructionFolderPath(std::move(constructionDir)) {}
    virtual ~ConverterWrapper() = default;
    ConverterWrapper(const ConverterWrapper&) = delete;
    ConverterWrapper& operator=(const ConverterWrapper&) = delete;

    const QUrl& constructionFolderPath() const { return m_constructionFolderPath; }
    void setConstructionFolderPath(QUrl url) { m_constructionFolderPath = std::move(url); }

    // -103 when the source is no file URL, -104 when the destination or the construction folder is
    // none; otherwise the library's status, widened with its sign.
    DZVConverterStatus convertFile(const QUrl& source, const QUrl& destination, const std::string& password);

    // The decoded path of a file URL; none for other URLs and for an empty path.
    static std::optional<std::filesystem::path> getPathFromFileURL(const QUrl& url);

protected:
    // One call of the library's CDZVConverter1to2::convertDZV.
    virtual std::int32_t convertDZV(
        std::filesystem::path source, std::filesystem::path destination, std::string password);

private:
    QUrl m_constructionFolderPath;
};
