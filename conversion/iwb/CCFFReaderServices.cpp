// The IWB readers' link to the conversion engine: its tools object (display height, rich text) and its
// picture creators (shape pictures, page backgrounds).
#include "conversion/iwb/CCFFReaderServices.h"

#include <memory>

#include "conversion/engine/CBGImageCreators.h"
#include "conversion/engine/COXMTools.h"
#include "conversion/engine/CShapeImageCreators.h"
#include "conversion/iwb/CCFFPictureShapeReaders.h"
#include "conversion/iwb/CCFFReaderFactory.h"

std::string CFFReaderDisplayWidth()
{
    return OXMToolsGetDisplayWidth();
}

std::string CFFReaderDisplayHeight()
{
    return OXMToolsGetDisplayHeight();
}

std::string CFFReaderCreateBase64TextData(std::vector<OXMAttrMap> runs)
{
    // The runs came in by value, so a caller that moves its list in gets through without a copy of
    // the texts.
    return OXMToolsCreateBase64TextData(std::move(runs));
}

void CFFReaderNoteReplacement(const std::string& elementName, const std::string& message, bool partlyRead)
{
    OXMToolsNoteReadReplacement(elementName, message, partlyRead);
}

void CCFFReaderFactory::requestPolygonImage(CCFFPolygonReader* reader, const OXMAttrMap& params)
{
    auto creator = std::make_shared<CPolygonImageCreator>();
    // The creator reports back through this pointer and no ownership is taken here, so the reader
    // must stay alive until the creator has run.
    creator->m_delegate = reader;
    creator->m_params = params;
    // The pointer is moved into the queue and is empty afterwards, so every field has to be set
    // before this line.
    addFileCreator(std::move(creator));
}

void CCFFReaderFactory::requestEllipseImage(CCFFCircleImageReader* reader, const OXMAttrMap& params)
{
    auto creator = std::make_shared<CEllipseImageCreator>();
    creator->m_delegate = reader;
    creator->m_params = params;
    addFileCreator(std::move(creator));
}

void CCFFReaderFactory::requestBGRepeatedImage(
    CFileCreatorDelegate* page, const std::string& href, const OXMAttrMap& size)
{
    auto creator = std::make_shared<CBGRepeatedImageCreator>();
    creator->m_delegate = page;
    creator->m_srcImage = href;
    // Here the general parameters carry the size, and the picture itself travels separately in
    // m_srcImage.
    creator->m_params = size;
    addFileCreator(std::move(creator));
}

void CCFFReaderFactory::requestBGFixedImage(
    CFileCreatorDelegate* page, const std::string& href, const OXMAttrMap& size, const OXMAttrMap& placement)
{
    auto creator = std::make_shared<CBGFixedImageCreator>();
    creator->m_delegate = page;
    creator->m_srcImage = href;
    creator->m_params = size;
    // The size and the placement stay in two maps, so equal keys such as a width in both cannot
    // overwrite each other.
    creator->m_imageParams = placement;
    addFileCreator(std::move(creator));
}
