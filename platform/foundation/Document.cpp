/*
 * Keeps a signed change count, where any value but zero means edited, and works out the display
 * name on each request, so a new file URL shows at once unless a name was set.
 */
#include "platform/foundation/Document.h"

#include <utility>

namespace platform {

void Document::updateChangeCount(DocumentChangeType change)
{
    switch (change) {
    case DocumentChangeType::Done:
    case DocumentChangeType::Redone: ++m_changeCount; break;
    case DocumentChangeType::Undone: --m_changeCount; break;
    case DocumentChangeType::Cleared: m_changeCount = 0; break;
    case DocumentChangeType::ReadOtherContents:
    case DocumentChangeType::Autosaved: break;
    }
}

bool Document::isDocumentEdited() const
{
    return m_changeCount != 0;
}

void Document::setFileURL(std::filesystem::path url)
{
    m_fileURL = std::move(url);
}

void Document::setFileType(std::string type)
{
    m_fileType = std::move(type);
}

std::string Document::displayName() const
{
    // Only presence counts here: a name set to an empty text is still returned.
    if (m_displayName)
        return *m_displayName;
    // Only the last extension goes: "report.final.txt" shows as "report.final".
    if (!m_fileURL.empty() && !m_fileURL.stem().empty())
        return m_fileURL.stem().string();
    return "Untitled";
}

void Document::setDisplayName(std::optional<std::string> name)
{
    m_displayName = std::move(name);
}

} // namespace platform
