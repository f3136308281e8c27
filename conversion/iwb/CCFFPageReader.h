#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/framework/CFileCreator.h"
#include "conversion/framework/CXMLPage.h"

class CCFFElementReader;
class CCFFGroupReader;

// One page of an IWB page set. Its children are read through the IWB reader factory, which places every
// drawing element on this page or in its group; the page becomes one native "zam:page" with its background
// colour or picture.
class CCFFPageReader : public CXMLPage, public CFileCreatorDelegate {
public:
    CCFFPageReader() = default;
    ~CCFFPageReader() override;

    // Records the page size ("width", "height"), which widens the document's when it is usable and is
    // noted as replaced by the document's when it is given but not usable, then reads every child of the
    // page element. Raises "parsePageItem error" or the errors of the factory and the shape readers.
    bool parse(CXMLDocument* document, const boost::property_tree::ptree& pageElement) override;
    // The page has a "width" and a "height" and both are usable page sizes (until it is converted).
    bool hasUsableSize() const;
    // Native page attributes ("bg-color" "#ffffffff" unless a background says otherwise) and every shape's
    // conversion; "shape convert error" when one fails. A converted shape's attributes as read are let go: the
    // native ones are all that is left to do with it, and a large page holds both otherwise.
    bool convertToNative() override;

    std::vector<std::shared_ptr<CCFFElementReader>> getElements() const;
    std::vector<std::shared_ptr<CCFFGroupReader>> getGroups() const;
    // The owner document's first element record of the id and first group record listing it (null when none).
    std::shared_ptr<CCFFElementReader> elementRecordFor(std::string_view id) const;
    std::shared_ptr<CCFFGroupReader> groupRecordFor(std::string_view id) const;
    void setBGImage(const std::string& image);
    void setBGColor(const std::string& color);

    // How a background picture lies on the page: stretched over it, repeated as tiles, or in a rectangle.
    enum class BackgroundPosture { stretched, repeated, placed };
    // The page's background picture (a file of the package), asked for once every shape of the page is
    // converted, so that it lies over the page's colour wherever the colour's rectangle stands; a later one
    // replaces an earlier one. Over a colour other than white the picture is drawn into a page picture of that
    // colour; over white a stretched picture is the page picture as it is.
    void setBackgroundPicture(
        BackgroundPosture posture, const std::string& href, const OXMAttrMap& placement = OXMAttrMap());

    // Takes the result parameters of a finished background picture (for example "bg-image").
    void resultFileCreate(CFileCreator* creator) override;

private:
    struct BackgroundPicture {
        BackgroundPosture posture;
        std::string href;
        OXMAttrMap placement;
    };

    static void releaseParsedAttributes(CXMLShape& shape);
    // The page's colour as "#RRGGBB" when a background picture must be drawn over it: empty for white, which a
    // background picture's page has anyway, and for a page without colour.
    std::string pictureGroundColor() const;
    void requestBackgroundPicture();

    std::optional<BackgroundPicture> m_backgroundPicture;
};
