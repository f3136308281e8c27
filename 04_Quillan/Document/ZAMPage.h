#pragma once

// One page of a whiteboard or annotation document: its drawing objects back to front, the
// web-page windows placed on it, an undo history of its own (so every page undoes separately),
// the painter of its background and a cached thumbnail for the page list.
//
// Pages are used on the main thread, except while a document is read or written: the native
// reader builds pages on its thread and the writer walks them on the save thread while the main
// thread waits.

#include "04_Quillan/Graphic/ZAMBGPainter.h"
#include "04_Quillan/Graphic/ZAMGraphic.h"

#include "platform/foundation/UndoManager.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

#include <memory>
#include <optional>
#include <vector>

class ZAMDocument;
// A web-page window of the edit window; the page only keeps it in its list.
class ZAMWebWindow;

class ZAMPage : public ZAMBGPainterOwner {
public:
    static constexpr std::size_t kLevelsOfUndo = 200;

    // A page of the document with no objects or web windows, an undo history limited to 200 levels and a
    // white background painter. The document is not owned.
    explicit ZAMPage(ZAMDocument* owner);
    ~ZAMPage() override;
    ZAMPage(const ZAMPage&) = delete;
    ZAMPage& operator=(const ZAMPage&) = delete;

    // A copy: the same owner, copies of the objects (deselected), the same web windows, a
    // new undo history without a level limit, a copy of the painter, no thumbnail.
    std::shared_ptr<ZAMPage> copy() const;

    ZAMDocument* owner() const { return m_ownerDocument; }
    // The page's own lists, which callers change in place.
    ZAMGraphicList& graphics() { return m_graphics; }
    const ZAMGraphicList& graphics() const { return m_graphics; }
    std::vector<std::shared_ptr<ZAMWebWindow>>& webWindows() { return m_webWindows; }
    platform::UndoManager& undoManager() { return *m_undoManager; }

    // Hand the background to the painter and
    // tell the owner document of one change.
    void setBackgroundImage(int type, const std::optional<platform::Image>& image);
    void setBackgroundImages(int type, const std::optional<std::vector<platform::Image>>& images);
    // The painter's own colour (type 0); the document is not told.
    void setBackgroundColor(const std::optional<platform::Color>& color);
    int backgroundType() const { return m_BGPainter.backgroundType(); }
    std::optional<platform::Image> backgroundImage() const { return m_BGPainter.backgroundImage(); }
    ZAMBGImageListRef backgroundImages() const { return m_BGPainter.backgroundImages(); }
    ZAMBGImageListRef createBackgroundImagesWithType(int type) const
    {
        return m_BGPainter.createBackgroundImagesWithType(type);
    }

    void invalidateThumbnail() { m_invalidThumbnail = true; }
    // Rebuilds the thumbnail: the page fitted into the owner's thumbnail size, grey bands beside.
    void refreshThumbnail();
    // The cached thumbnail, rebuilt first when there is none or it is stale.
    const platform::Image& thumbnailImage();

    // Places the picture in front of everything as an image object sized and centred for the
    // page, as one undo step. Nothing happens without a picture.
    void insertImage(const std::optional<platform::Image>& image);
    // Replaces the objects by the list (the objects themselves, in order) and registers the
    // replacement of the former list as the undo action, so undo and redo restore each other.
    void orderGraphics(ZAMGraphicList graphics);

    ZAMBGPainter& bgPainter() { return m_BGPainter; }
    const ZAMBGPainter& bgPainter() const { return m_BGPainter; }
    void setBgPainter(ZAMBGPainter painter);

    // ZAMBGPainterOwner: the owner document's page size and page type.
    platform::Size documentPageSize() const override;
    int documentPageType() const override;

private:
    struct PlainInitialisation {};
    ZAMPage(ZAMDocument* owner, PlainInitialisation);

    ZAMDocument* m_ownerDocument = nullptr;
    ZAMGraphicList m_graphics;
    std::vector<std::shared_ptr<ZAMWebWindow>> m_webWindows;
    std::unique_ptr<platform::UndoManager> m_undoManager;
    ZAMBGPainter m_BGPainter;
    bool m_invalidThumbnail = false;
    std::optional<platform::Image> m_thumbnailImage;
};
