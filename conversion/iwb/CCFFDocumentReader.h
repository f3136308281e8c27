#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "conversion/framework/CXMLDocument.h"

class CCFFElementReader;
class CCFFGroupReader;

// The document node of an IWB import. It checks the skeleton of "content.xml" (root "iwb" with "version"
// and "xmlns:svg", "svg:svg" with a four-field "viewbox", "svg:pageset"), has the factory read the
// root-level element and group records and every page, works out the native page size and converts
// itself into the native root ("version" "1.0", "date", "screen" "1", "width", "height").
class CCFFDocumentReader : public CXMLDocument {
public:
    CCFFDocumentReader() = default;
    ~CCFFDocumentReader() override;

    // Reads the whole content document; raises on any error.
    bool parse(const boost::property_tree::ptree& tree) override;
    bool parseIwb(const boost::property_tree::ptree& iwb);
    bool parseSvgSvg(const boost::property_tree::ptree& svg);
    bool parseSvgPageset(const boost::property_tree::ptree& pageset);
    // Page size, pages, native root attributes; "page convert error" when a page fails.
    bool convertToNative() override;
    void Release() override;

    // Widens the page size to a page (or background) size.
    void updatePageSize(const std::string& width, const std::string& height);
    // Landscape pages get at least a 16:9 height; tall pages are cut to twice the display height (when the
    // display height is known) and get at least half their height as width.
    void setupPageSize();

    void addElement(std::shared_ptr<CCFFElementReader> element);
    void addGroup(std::shared_ptr<CCFFGroupReader> group);

    std::vector<std::shared_ptr<CCFFElementReader>> m_elements;
    std::vector<std::shared_ptr<CCFFGroupReader>> m_groups;
};
