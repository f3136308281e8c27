/*
 * Checks a document's change count, its display name and the overriding of its edited state, using
 * documents held in memory and file paths that are only set as names.
 */
#include "platform/foundation/Document.h"

#include <gtest/gtest.h>

#include <vector>

using platform::Document;
using platform::DocumentChangeType;

// Done and Redone add one, Undone takes one away, Cleared sets zero, and the autosave and reread
// kinds change nothing. Undoing past a save gives -1, which still counts as edited because any
// count other than zero does.
TEST(Document, ChangeCountDecidesTheEditedState)
{
    using T = DocumentChangeType;
    struct Case {
        const char* name;
        std::vector<T> changes;
        std::int64_t count;
    };
    const Case cases[] = {
        {"fresh", {}, 0},
        {"one change", {T::Done}, 1},
        {"change undone", {T::Done, T::Undone}, 0},
        {"undone and redone", {T::Done, T::Undone, T::Redone}, 1},
        {"saved", {T::Done, T::Done, T::Cleared}, 0},
        {"undo past the save", {T::Done, T::Cleared, T::Undone}, -1},
        {"back to the saved state", {T::Done, T::Cleared, T::Undone, T::Redone}, 0},
        {"autosave and reread leave it", {T::Done, T::Autosaved, T::ReadOtherContents}, 1},
    };
    for (const Case& c : cases) {
        Document document;
        for (const T change : c.changes)
            document.updateChangeCount(change);
        EXPECT_EQ(document.changeCount(), c.count) << c.name;
        EXPECT_EQ(document.isDocumentEdited(), c.count != 0) << c.name;
    }
    EXPECT_EQ(static_cast<unsigned>(T::Redone), 5u) << "callers pass the kinds as numbers";
}

// A name that was set wins over the file's name, and clearing it brings the file's name back. Only
// the last extension is dropped, so "lesson.one.dzv2" shows as "lesson.one".
TEST(Document, DisplayNameComesFromTheNameOrTheFile)
{
    Document document;
    EXPECT_EQ(document.displayName(), "Untitled");
    document.setFileURL("/home/someone/Boards/lesson.one.dzv2");
    document.setFileType("DZV2");
    EXPECT_EQ(document.displayName(), "lesson.one");
    EXPECT_EQ(document.fileType(), "DZV2");
    document.setDisplayName("Board");
    EXPECT_EQ(document.displayName(), "Board");
    document.setDisplayName(std::nullopt);
    EXPECT_EQ(document.displayName(), "lesson.one");
}

TEST(Document, SubclassesRefineTheEditedState)
{
    // A document that also counts as edited while it has never been saved, as subclasses do.
    class NeverSaved : public Document {
    public:
        bool isDocumentEdited() const override { return Document::isDocumentEdited() || fileURL().empty(); }
    };
    NeverSaved document;
    // Asking through the base type checks that the call reaches the subclass's override.
    const Document& base = document;
    EXPECT_TRUE(base.isDocumentEdited());
    document.setFileURL("/tmp/board.zam");
    EXPECT_FALSE(base.isDocumentEdited());
}
