#pragma once

#include <string>

#include <boost/filesystem/path.hpp>

#include "conversion/framework/CFileCreator.h"
#include "conversion/framework/OXMTypes.h"

// A PNG picture of a shape ("diagram_<n>.png") drawn from its parameters m_params.
class CShapeImageCreator : public CFileCreator {
public:
    ~CShapeImageCreator() override;
    void Release() override;
    std::string getUniqueFileNameFormat() override;

    OXMAttrMap m_params;
};

// A polygon ("points", "stroke", "stroke-opacity", "stroke-width", "stroke-dasharray", "stroke-linejoin",
// "fill", "fill-opacity"); records "image" (./images/<name>) and the picture's "x", "y", "width" and
// "height" in page coordinates.
class CPolygonImageCreator : public CShapeImageCreator {
public:
    bool createFile(const boost::filesystem::path& dst) override;
};

// A circle or ellipse ("x", "y", "width", "height", "stroke", "stroke-opacity", "stroke-width",
// "stroke-dasharray", "fill", "fill-opacity"); records "image" (./images/<name>).
class CEllipseImageCreator : public CShapeImageCreator {
public:
    bool createFile(const boost::filesystem::path& dst) override;
};
