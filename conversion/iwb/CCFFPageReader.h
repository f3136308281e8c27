#pragma once

#include <memory>
#include <string>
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
    std::shared_ptr<CCFFElementReader> elementRecordFor(const std::string& id) const;
    std::shared_ptr<CCFFGroupReader> groupRecordFor(const std::string& id) const;
    void setBGImage(const std::string& image);
    void setBGColor(const std::string& color);

    // Takes the result parameters of a finished background picture (for example "bg-image").
    void resultFileCreate(CFileCreator* creator) override;

private:
    static void releaseParsedAttributes(CXMLShape& shape);
};
