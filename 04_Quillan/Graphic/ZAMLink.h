#pragma once

// A text object that also carries the path of a linked file and the path of a picture shown for
// it. On the page it is drawn as a placeholder: a white box with the "not supported" picture.
// The eraser never touches it.

#include "04_Quillan/Graphic/ZAMText.h"

namespace ZAMLinkProperty {
inline constexpr const char* linkPath = "ZAMLinkProperty.linkPath";
inline constexpr const char* imagePath = "ZAMLinkProperty.imagePath";
} // namespace ZAMLinkProperty

class ZAMLink : public ZAMText {
public:
    ZAMLink() = default;

    std::string_view className() const override { return "ZAMLink"; }

    // The text's drawing, covered by the placeholder box with the picture fitted into it.
    void draw(QPainter& painter) override;

    // The two paths, each written only when set.
    void setProperty(const platform::Value::Dictionary& property) override;
    platform::Value::Dictionary property() const override;

    const std::optional<std::string>& linkPath() const { return m_linkPath; }
    void setLinkPath(std::optional<std::string> path) { m_linkPath = std::move(path); }
    const std::optional<std::string>& imagePath() const { return m_imagePath; }
    void setImagePath(std::optional<std::string> path) { m_imagePath = std::move(path); }

    bool isProtectedFromEraser() const override { return true; }
    // Besides the base's ranges, a link needs a width and a height above 0.
    bool isValidPastedGraphic() override;

    // The picture drawn on the placeholder; a null image when it is missing.
    static QImage placeholderImage();

protected:
    std::shared_ptr<ZAMGraphic> newInstance() const override { return std::make_shared<ZAMLink>(); }
    void copyInto(ZAMGraphic& copy) const override;

private:
    std::optional<std::string> m_linkPath;
    std::optional<std::string> m_imagePath;
};
