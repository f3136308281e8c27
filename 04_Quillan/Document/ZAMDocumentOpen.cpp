// The open road: the engine converts the file into the native document folder on its threads, the
// native reader builds the pages from it, and the main thread waits behind the progress window.

#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMProgressLoop.h"

#include "conversion/engine/COXMEngine.h"

#include <QtGlobal>

#include <system_error>

namespace fs = std::filesystem;

namespace {

// Typed passwords after which a wrong one no longer brings the prompt back.
constexpr int kLastPasswordPromptCount = 2;

// Empties a folder without removing it; a missing folder is left missing.
void emptyFolder(const fs::path& folder)
{
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        fs::remove_all(entry->path(), error);
}

} // namespace

std::string ZAMDocument::typeNameForOpeningURL(const fs::path& url)
{
    const std::string extension = url.extension().string();
    if (extension == ".iwb")
        return "IWB";
    if (extension == ".dzv")
        return "DZV";
    if (extension == ".dzv2")
        return "DZV2";
    return "ZAM";
}

bool ZAMDocument::initWithContentsOfURLOfType(const fs::path& url, const std::string& typeName, platform::Error* error)
{
    m_processing = true;
    m_savedFileURL.reset();
    m_defaultSaveName.clear();
    removeNativeDirectory();
    m_pages.clear();
    const bool read = readFromURLOfType(url, typeName, error);
    if (read) {
        // Bound to the file only when it was read whole: after a partial read the first save asks
        // for a place instead of overwriting the original with what could be read of it.
        m_savedFileTypeIndex = fileTypeIndexFromTypeName(typeName);
        const bool partial = m_readWriteError && m_readWriteError->code == ZAMFormatConverter::PartlyReadError;
        if (m_savedFileTypeIndex >= ZAMFileTypeZAM && m_savedFileTypeIndex <= ZAMFileTypeDZV2)
            m_displayName = url.filename().string();
        if (!partial) {
            setInternalFileURL(url);
            setFileURL(url);
            setFileType(typeName);
        }
        updateChangeCount(platform::DocumentChangeType::Cleared);
    }
    m_processing = false;
    return read;
}

bool ZAMDocument::readFromURLOfType(const fs::path& url, const std::string& /*typeName*/, platform::Error* error)
{
    oxmEngineInit();
    // The password is the controller's, read here on the main thread; none clears the last one.
    m_oxmEngine->setReadSrcPassword(ZAMDocumentControllerServices::shared().getPassword().value_or(std::string()));
    runProgressLoop(true, [this, url] { asyncReadFromURL(url); });

    if (m_readWriteError && m_readWriteError->code == ZAMFormatConverter::PartlyReadError)
        qInfo("\"%s\" was read in part: %s", url.c_str(), m_readWriteError->description.c_str());
    else if (m_readWriteError && m_readWriteError->code != ZAMFormatConverter::WrongPasswordError)
        qWarning("\"%s\" could not be opened: %s (%ld)", url.c_str(), m_readWriteError->description.c_str(),
            m_readWriteError->code);
    ZAMDocumentControllerServices& controller = ZAMDocumentControllerServices::shared();
    if (m_readWriteError && m_readWriteError->code == ZAMFormatConverter::WrongPasswordError &&
        controller.getPasswordInputCount() <= kLastPasswordPromptCount)
        controller.showPasswordWindow();
    else
        showZAMFormatConverterError(m_readWriteError);
    if (m_readWriteError)
        platform::setError(error, *m_readWriteError);
    return m_result;
}

void ZAMDocument::asyncReadFromURL(const fs::path& url)
{
    removeNativeDirectory();
    const fs::path dataPath = m_oxmEngine->getDataPath().string();
    setZamNativeDirPath(dataPath);
    // Nothing of an earlier conversion may be read as this file's content.
    emptyFolder(dataPath);
    m_oxmEngine->setReadSrcPath(url.string());
    keepWrittenPictures(true);
    m_oxmProcess = kProcessRead;
    m_oxmEngine->read();
    oxmWaitForResult();
}
