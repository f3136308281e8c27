/*
 * Turns the shape parameters in m_params into a picture file through the tools functions and puts
 * what a caller needs into m_resultParams. Both createFile methods give OXMCreatePicture two
 * callbacks, one to draw and one to record, so results are written after a successful drawing and
 * not otherwise.
 */
#include "conversion/engine/CShapeImageCreators.h"

#include "conversion/engine/COXMTools.h"
#include "conversion/engine/OXMCreatorSupport.h"

namespace fs = boost::filesystem;

namespace {

const char* const kDiagramFormat = "diagram_%1%.png";

} // namespace

CShapeImageCreator::~CShapeImageCreator()
{
    CShapeImageCreator::Release();
}

void CShapeImageCreator::Release()
{
    CFileCreator::Release();
    m_params.clear();
}

std::string CShapeImageCreator::getUniqueFileNameFormat()
{
    return kDiagramFormat;
}

bool CPolygonImageCreator::createFile(const fs::path& dst)
{
    // Filled by the drawing callback and read by the recording one; both run before
    // OXMCreatePicture returns, so capturing it by reference holds.
    OXMAttrMap out;
    return OXMCreatePicture(
        *this, "OXMToolsCreatePolygonImage", dst, [&] { return OXMToolsCreatePolygonImage(dst, m_params, out); },
        [&] {
            m_resultParams["image"] = OXMDottedResultPath(dst);
            for (const char* key : {"x", "y", "width", "height"}) {
                m_resultParams[key] = OXMAttrValue(out, key);
            }
        });
}

bool CEllipseImageCreator::createFile(const fs::path& dst)
{
    return OXMCreatePicture(
        *this, "OXMToolsCreateEllipseImage", dst, [&] { return OXMToolsCreateEllipseImage(dst, m_params); },
        [&] { m_resultParams["image"] = OXMDottedResultPath(dst); });
}
