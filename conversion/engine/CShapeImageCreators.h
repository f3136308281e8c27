#pragma once

#include <string>

#include <boost/filesystem/path.hpp>

#include "conversion/framework/CFileCreator.h"
#include "conversion/framework/OXMTypes.h"

// Makes a PNG picture of a polygon ("diagram_<n>.png") from its drawing parameters ("points", "stroke",
// "stroke-opacity", "stroke-width", "stroke-dasharray", "stroke-linejoin", "fill", "fill-opacity") and
// records "image" (./images/<name>) with the picture's "x", "y", "width" and "height" in page coordinates.
class CPolygonImageCreator : public CFileCreator {
public:
    ~CPolygonImageCreator() override;
    void Release() override;
    std::string getUniqueFileNameFormat() override;
    bool createFile(const boost::filesystem::path& dst) override;

    OXMAttrMap m_params;
};

// Makes a PNG picture of a circle or ellipse ("diagram_<n>.png") from its drawing parameters ("x", "y",
// "width", "height", "stroke", "stroke-opacity", "stroke-width", "stroke-dasharray", "fill",
// "fill-opacity") and records "image" (./images/<name>).
class CEllipseImageCreator : public CFileCreator {
public:
    ~CEllipseImageCreator() override;
    void Release() override;
    std::string getUniqueFileNameFormat() override;
    bool createFile(const boost::filesystem::path& dst) override;

    OXMAttrMap m_params;
};
