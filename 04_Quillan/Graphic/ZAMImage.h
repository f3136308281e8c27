#pragma once

// A picture placed on a page: pasted, inserted on a page, added on the canvas or read from native
// content. It shares the rectangle's frame, creation and handles and draws its picture scaled into
// its bounds. The eraser never touches it.

#include "04_Quillan/Graphic/ZAMRectanglePath.h"
#include "platform/graphics/Image.h"

#include <filesystem>

namespace ZAMImageProperty {
inline constexpr const char* content = "ZAMImageProperty.content";
} // namespace ZAMImageProperty

class ZAMImage : public ZAMRectanglePath {
public:
    // The rectangle's plain initialiser, without a picture.
    ZAMImage() = default;
    // Bounds (0, 0, 0, 0), black stroke and fill, stroke width 1. With a picture, the picture is
    // kept and placed centred on the page at its default size, fitted into the page when larger.
    ZAMImage(std::optional<platform::Image> image, platform::Size pageSize);

    std::string_view className() const override { return "ZAMImage"; }

    void setContents(std::optional<platform::Image> image) { m_contents = std::move(image); }
    const std::optional<platform::Image>& contents() const { return m_contents; }

    // The whole picture scaled into the bounds, turned with the object; nothing without a picture.
    void draw(QPainter& painter) override;

    // "ZAMImageProperty.content": the picture's archive. A value that is not a picture's archive
    // leaves the object without a picture.
    void setProperty(const platform::Value::Dictionary& property) override;
    platform::Value::Dictionary property() const override;

    // The picture of the image file at the path (a leading "~" is the home folder); none when the
    // file holds no readable picture.
    void setFilePath(const std::filesystem::path& path);

    // The picture's size with the aspect of its pixels: it keeps its point height when the page is
    // relatively wider than the picture, else its point width.
    platform::Size calcDefaultSizePageSize(platform::Size size, platform::Size pageSize) const;

    bool isProtectedFromEraser() const override { return true; }
    bool isValidPastedGraphic() override;

protected:
    std::shared_ptr<ZAMGraphic> newInstance() const override { return std::make_shared<ZAMImage>(); }
    void copyInto(ZAMGraphic& copy) const override;

private:
    std::optional<platform::Image> m_contents;
};
