/*
 * Produces the background files of a page: pictures drawn from one source picture, from several or
 * from a pattern, and a small text file with an id. Each creator works in steps, a file name, an
 * optional setup and then createFile, and carries its inputs in fields that the caller fills
 * beforehand. setup must come before createFile where it exists, because the drawing relies on the
 * picture it copied or the paths it collected. The drawing creators hand OXMCreatePicture one
 * callable that draws and one that records the result path, and Release clears the fields for the
 * next use.
 */
#include "conversion/engine/CBGImageCreators.h"

#include <fstream>
#include <stdexcept>

#include <boost/filesystem/operations.hpp>

#include "conversion/engine/COXMTools.h"
#include "conversion/engine/OXMCreatorSupport.h"
#include "conversion/framework/OXMFileUtility.h"
#include "conversion/framework/OXMFormat.h"
#include "conversion/framework/OXMLog.h"

namespace fs = boost::filesystem;

namespace {
const char* const kBGImageFormat = "bgImage_%1%.png";
// The placeholder is filled by CBGIDTextfileCreator::uniqueFileName with three digits, so 7 gives
// "bgInfoPage_007"; the name has no extension.
const char* const kBGInfoFormat = "bgInfoPage_%1%";
} // namespace

// From a source picture

CBGSourceImageCreator::~CBGSourceImageCreator()
{
    // Virtual dispatch in a destructor stops at this class, which the qualified call spells out. A
    // derived destructor has already run its own Release by then, so clearing twice must stay
    // harmless.
    CBGSourceImageCreator::Release();
}

void CBGSourceImageCreator::Release()
{
    CFileCreator::Release();
    m_srcImage.clear();
    m_params.clear();
}

std::string CBGSourceImageCreator::getUniqueFileNameFormat()
{
    return kBGImageFormat;
}

bool CBGSourceImageCreator::setup(const fs::path& src, const fs::path& dst)
{
    return OXMCopySourcePicture(*this, src, m_srcImage, dst);
}

bool CBGRepeatedImageCreator::createFile(const fs::path& dst)
{
    // The drawing receives no source path: it works on the copy that setup left at dst and
    // replaces it with the finished page.
    return OXMCreatePicture(
        *this, "OXMToolsCreateBGRepeatedImage", dst, [&] { return OXMToolsCreateBGRepeatedImage(dst, m_params); },
        [&] { m_resultParams["bg-image"] = OXMDottedResultPath(dst); });
}

CBGFixedImageCreator::~CBGFixedImageCreator()
{
    CBGFixedImageCreator::Release();
}

void CBGFixedImageCreator::Release()
{
    // The base clears the source reference and the page parameters; only the rectangle is left to
    // clear here.
    CBGSourceImageCreator::Release();
    m_imageParams.clear();
}

bool CBGFixedImageCreator::createFile(const fs::path& dst)
{
    return OXMCreatePicture(
        *this, "OXMToolsCreateBGImage", dst, [&] { return OXMToolsCreateBGImage(dst, m_params, m_imageParams); },
        [&] { m_resultParams["bg-image"] = OXMDottedResultPath(dst); });
}

// Named after the request

CBGNamedImageCreator::~CBGNamedImageCreator()
{
    CBGNamedImageCreator::Release();
}

void CBGNamedImageCreator::Release()
{
    CFileCreator::Release();
    m_fileName.clear();
    m_params.clear();
}

std::string CBGNamedImageCreator::uniqueFileName(fs::path& folder, const std::string& format)
{
    return OXMPreferredUniqueFileName(folder, m_fileName, format);
}

std::string CBGNamedImageCreator::getUniqueFileNameFormat()
{
    return OXMPreferredNameFormat(m_fileName);
}

CBGLineupImagesCreator::~CBGLineupImagesCreator()
{
    CBGLineupImagesCreator::Release();
}

void CBGLineupImagesCreator::Release()
{
    CBGNamedImageCreator::Release();
    m_srcImages.clear();
    m_srcImagePaths.clear();
}

// The target path is not needed: the sources are only resolved to full paths here and stay where
// they are until createFile draws them.
bool CBGLineupImagesCreator::setup(const fs::path& src, const fs::path&)
{
    try {
        // Starts afresh so that a second setup does not append its columns to those of the first.
        m_srcImagePaths.clear();
        for (const fs::path& image : m_srcImages) {
            // A reference that would leave the source folder stands for a picture that cannot be read, so
            // that its column stays empty.
            const std::optional<fs::path> joined = confinedJoin(src, image.string());
            // One entry is pushed for every source, even a refused one, because the position
            // decides the column: with the second of three refused, the list is first, empty,
            // third.
            m_srcImagePaths.push_back(joined ? *joined : fs::path());
        }
        return true;
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(*this, "setup"), error);
        return false;
    }
}

bool CBGLineupImagesCreator::createFile(const fs::path& dst)
{
    const OXMPathList pictures = m_srcImagePaths;
    return OXMCreatePicture(
        *this, "OXMToolsCreateBGImage", dst, [&] { return OXMToolsCreateBGImage(dst, m_params, pictures); },
        [&] { m_resultParams["xlink:href"] = OXMPlainResultPath(dst); });
}

CBGPatternImageCreator::~CBGPatternImageCreator()
{
    CBGPatternImageCreator::Release();
}

void CBGPatternImageCreator::Release()
{
    CBGNamedImageCreator::Release();
    // Back to the field's initial value of one screen, not zero, so that a reused creator starts
    // like a new one.
    m_screenCount = 1;
    m_bgType.clear();
}

bool CBGPatternImageCreator::createFile(const fs::path& dst)
{
    return OXMCreatePicture(
        *this, "OXMToolsCreateBGPatternImage", dst,
        [&] { return OXMToolsCreateBGPatternImage(dst, m_params, m_screenCount, m_bgType); },
        [&] { m_resultParams["xlink:href"] = OXMPlainResultPath(dst); });
}

// Background id

CBGIDTextfileCreator::~CBGIDTextfileCreator()
{
    CBGIDTextfileCreator::Release();
}

void CBGIDTextfileCreator::Release()
{
    CFileCreator::Release();
    m_bgId.clear();
}

// Tries the numbers 1 to 40 and takes the first whose name is free in the folder: with 001 and 002
// present the answer ends in 003. An empty name tells the caller that all forty are taken.
std::string CBGIDTextfileCreator::uniqueFileName(fs::path& folder, const std::string& format)
{
    for (int i = 1; i <= 40; ++i) {
        const std::string number = OXMFormat("%03d", i);
        std::string candidate = format;
        // A format without the placeholder stays as it is, so the same name is then tested in
        // every round.
        if (const auto at = candidate.find("%1%"); at != std::string::npos) {
            candidate.replace(at, 3, number);
        }
        if (!fs::exists(folder / candidate)) {
            return candidate;
        }
    }
    return {};
}

std::string CBGIDTextfileCreator::getUniqueFileNameFormat()
{
    return kBGInfoFormat;
}

bool CBGIDTextfileCreator::createFile(const fs::path& dst)
{
    try {
        {
            // The inner scope closes the stream before the path is looked up below.
            std::ofstream file(dst.string(), std::ios::out | std::ios::trunc);
            file << m_bgId << '\n';
            file.flush();
        }
        if (!fs::exists(dst)) {
            // Thrown inside the try so that a missing file is logged and answered with false like
            // any other failure.
            throw std::runtime_error(OXMFormat("%1% not created", dst.string()));
        }
        return true;
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(*this, "createFile"), error);
        return false;
    }
}
