#pragma once

#include <memory>
#include <vector>

#include "conversion/framework/CXMLShape.h"

// A group of elements; its children in the order in which they were added.
class CXMLGroup : public CXMLShape {
public:
    // The element name of a group in native content.
    static constexpr const char* kNativeElementName = "zam:g";

    CXMLGroup() = default;
    ~CXMLGroup() override;

    void Release() override;
    bool parse(CXMLPage* page, const Element& element) override;
    // Converts every child in order ("shape convert error" at the first that fails), then names the
    // group "zam:g".
    bool convertToNative() override;

    void addShape(std::shared_ptr<CXMLShape> shape);

    std::vector<std::shared_ptr<CXMLShape>> m_shapeList;
};
