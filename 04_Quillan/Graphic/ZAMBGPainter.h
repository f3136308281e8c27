#pragma once

// The background painter of one page: the page's background type (0 to 21), its own colour and
// its pictures, painted under the page's drawing objects.
//
// Types: 0 the page's own colour; 1 white, 2 black, 3 dark green; 4-6 squared paper, 7-9 music
// paper, 10-12 horizontal lines, 13-15 vertical lines, 16-18 dashed grid (white, black, green
// scheme each); 19 desktop capture, 20 picture file, 21 camera picture. The generated pictures
// (1 to 18) come from the shared ZAMBGPictureCache; a two-screen page (document page type 1) is
// painted as a left and a right half.

#include "04_Quillan/Graphic/ZAMBGPictureCache.h"

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

#include <optional>
#include <vector>

class QPainter;

// What a painter needs of the page that owns it: the page size and page type of the page's
// document. A page without a document answers (0, 0) and type 0.
class ZAMBGPainterOwner {
public:
    virtual ~ZAMBGPainterOwner() = default;
    virtual platform::Size documentPageSize() const = 0;
    // 1 for a two-screen document.
    virtual int documentPageType() const = 0;
};

class ZAMBGPainter {
public:
    static constexpr int kLastGeneratedType = ZAMBGPictureCache::kLastCachedType;

    // Type 1 (white), no pictures, no colour. The owner is not owned.
    explicit ZAMBGPainter(ZAMBGPainterOwner* owner = nullptr);
    ZAMBGPainter(ZAMBGPainter&&) noexcept = default;
    ZAMBGPainter& operator=(ZAMBGPainter&&) noexcept = default;

    // A copy: the same type, copies of the pictures (a list of its own, not shared with
    // the cache) and of the colour; no owner.
    ZAMBGPainter copy() const;

    void setOwner(ZAMBGPainterOwner* owner) { m_ownerPage = owner; }
    ZAMBGPainterOwner* owner() const { return m_ownerPage; }

    // Fills the rectangle with getBackgroundColor (copying, not blending).
    void fillSolidColor(QPainter& painter, const platform::Rect& rect) const;
    // Draws the pictures into the rectangle: one picture, or a left and a right half.
    void drawImage(QPainter& painter, const platform::Rect& rect) const;

    // The owner's document page size; (0, 0) without an owner.
    platform::Size pageSize() const;
    // Whether the owner's document has two-screen pages; NO without an owner.
    bool isMultiPageDocument() const;

    // Lets go of a generated list and empties the cache slots nobody holds any more.
    void releasePatternImage();
    // Takes the generated list of its type again (types 1 to 18); other types keep their state.
    void retainPatternImage();

    // Sets the type, and the given pictures as a
    // list of its own; without pictures, the generated list of the type (none for 0 to 3 and
    // 19 to 21). Without pictures and with the present type nothing changes.
    void setBackgroundImage(int type, const std::optional<platform::Image>& image);
    void setBackgroundImages(int type, const std::optional<std::vector<platform::Image>>& images);
    // Type 0; a given colour becomes the page's colour (none keeps the old one). Pictures stay.
    void setBackgroundColor(const std::optional<platform::Color>& color);

    int backgroundType() const { return m_BGType; }
    std::optional<platform::Image> backgroundImage() const;
    ZAMBGImageListRef backgroundImages() const { return m_BGImages; }
    platform::Color backgroundColor() const { return getBackgroundColor(); }

    // One picture of a type for this page: a plain colour for 0 to 3, a pattern for 4 to 18,
    // none for any other type.
    std::optional<platform::Image> backgroundImageWithType(int type) const;
    // The picture list of a type: shared through the cache for 1 to 18, a list of its own for
    // type 0 (the page's own colour), none for other types or when no picture can be made.
    ZAMBGImageListRef createBackgroundImagesWithType(int type) const;

    // Clears the rectangle and paints the background into it.
    void drawRect(QPainter& painter, const platform::Rect& rect) const;

    // Type 0: the page's colour, or transparent white without one; 1 to 3: white, black, dark
    // green; any other type: transparent white.
    platform::Color getBackgroundColor() const;

    int bgType() const { return m_BGType; }
    void setBgType(int type) { m_BGType = type; }

private:
    platform::Color colorForType(int type) const;
    ZAMBGImageListRef makeImageList(int type) const;

    ZAMBGPainterOwner* m_ownerPage = nullptr;
    int m_BGType = 1;
    ZAMBGImageListRef m_BGImages;
    std::optional<platform::Color> m_BGColor;
};
