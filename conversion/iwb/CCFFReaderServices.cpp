// The IWB readers' link to the conversion engine: its tools object (display height, rich text) and its
// picture creators (shape pictures, page backgrounds).
#include "conversion/iwb/CCFFReaderServices.h"

#include <memory>

#include "conversion/iwb/CCFFPictureShapeReaders.h"
#include "conversion/iwb/CCFFReaderFactory.h"

#if __has_include("conversion/engine/COXMTools.h")
#include "conversion/engine/CBGImageCreators.h"
#include "conversion/engine/COXMTools.h"
#include "conversion/engine/CShapeImageCreators.h"
#define QUILLAN_IWB_HAS_ENGINE 1
#else
#define QUILLAN_IWB_HAS_ENGINE 0
#include <stdexcept>
#endif

std::string CFFReaderDisplayHeight()
{
#if QUILLAN_IWB_HAS_ENGINE
    return OXMToolsGetDisplayHeight();
#else
    return "0";
#endif
}

std::string CFFReaderCreateBase64TextData(const std::vector<OXMAttrMap>& runs)
{
#if QUILLAN_IWB_HAS_ENGINE
    return OXMToolsCreateBase64TextData(runs);
#else
    (void)runs;
    return {};
#endif
}

#if QUILLAN_IWB_HAS_ENGINE

void CCFFReaderFactory::requestPolygonImage(CCFFPolygonReader* reader, const OXMAttrMap& params)
{
    auto creator = std::make_shared<CPolygonImageCreator>();
    creator->m_delegate = reader;
    creator->m_params = params;
    addFileCreator(std::move(creator));
}

void CCFFReaderFactory::requestEllipseImage(CCFFCircleImageReader* reader, const OXMAttrMap& params)
{
    auto creator = std::make_shared<CEllipseImageCreator>();
    creator->m_delegate = reader;
    creator->m_params = params;
    addFileCreator(std::move(creator));
}

void CCFFReaderFactory::requestBGRepeatedImage(CFileCreatorDelegate* page, const std::string& href,
                                               const OXMAttrMap& size)
{
    auto creator = std::make_shared<CBGRepeatedImageCreator>();
    creator->m_delegate = page;
    creator->m_srcImage = href;
    creator->m_params = size;
    addFileCreator(std::move(creator));
}

void CCFFReaderFactory::requestBGFixedImage(CFileCreatorDelegate* page, const std::string& href,
                                            const OXMAttrMap& size, const OXMAttrMap& placement)
{
    auto creator = std::make_shared<CBGFixedImageCreator>();
    creator->m_delegate = page;
    creator->m_srcImage = href;
    creator->m_params = size;
    creator->m_imageParams = placement;
    addFileCreator(std::move(creator));
}

#else

// Without the engine's picture creators the pictures cannot be made: the conversion fails cleanly.
void CCFFReaderFactory::requestPolygonImage(CCFFPolygonReader*, const OXMAttrMap&)
{
    throw std::runtime_error("picture creators missing");
}

void CCFFReaderFactory::requestEllipseImage(CCFFCircleImageReader*, const OXMAttrMap&)
{
    throw std::runtime_error("picture creators missing");
}

void CCFFReaderFactory::requestBGRepeatedImage(CFileCreatorDelegate*, const std::string&, const OXMAttrMap&)
{
    throw std::runtime_error("picture creators missing");
}

void CCFFReaderFactory::requestBGFixedImage(CFileCreatorDelegate*, const std::string&, const OXMAttrMap&,
                                            const OXMAttrMap&)
{
    throw std::runtime_error("picture creators missing");
}

#endif
