#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// Kinds of change a document is told of; the values are the ones callers pass as numbers.
enum class DocumentChangeType : unsigned {
    Done = 0,
    Undone = 1,
    Cleared = 2,
    ReadOtherContents = 3,
    Autosaved = 4,
    Redone = 5,
};

// The base of the application's documents: the count of unsaved changes that decides whether a
// document is edited, its file, file type and display name. Subclasses override the virtual
// operations to refine them. Used on the main thread.
class Document {
public:
    Document() = default;
    virtual ~Document() = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Done and Redone count one change more, Undone one less, Cleared (after a save or read)
    // starts again from none. Undoing past the saved state therefore leaves the document edited
    // until the change is redone. Autosaved and ReadOtherContents leave the count alone.
    virtual void updateChangeCount(DocumentChangeType change);
    std::int64_t changeCount() const { return m_changeCount; }
    // True while the change count is not zero.
    virtual bool isDocumentEdited() const;

    // The document's file; empty for a document that has none yet.
    const std::filesystem::path& fileURL() const { return m_fileURL; }
    virtual void setFileURL(std::filesystem::path url);
    const std::string& fileType() const { return m_fileType; }
    virtual void setFileType(std::string type);

    // The name given by `setDisplayName`, else the file's name without its extension, else
    // "Untitled".
    virtual std::string displayName() const;
    // Gives the document a name of its own; none goes back to the name from the file.
    virtual void setDisplayName(std::optional<std::string> name);

private:
    std::int64_t m_changeCount = 0;
    std::filesystem::path m_fileURL;
    std::string m_fileType;
    std::optional<std::string> m_displayName;
};

} // namespace platform
