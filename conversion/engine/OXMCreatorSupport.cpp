/*
 * Holds the steps file creators share: building result paths, finding a free file name, running a
 * drawing and copying a source picture. The last two catch standard exceptions, log them under the
 * creator's name and turn them into a bool, so such errors do not reach their callers.
 */
#include "conversion/engine/OXMCreatorSupport.h"

#include <stdexcept>

#include <boost/algorithm/string/replace.hpp>
#include <boost/filesystem/operations.hpp>

#include "conversion/framework/CFileCreator.h"
#include "conversion/framework/OXMFileUtility.h"
#include "conversion/framework/OXMFormat.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMStringUtility.h"

namespace fs = boost::filesystem;

namespace {
const char* const kImagesFolder = "images";
}

std::string OXMDottedResultPath(const fs::path& dst)
{
    return OXMFormat("./%1%/%2%", kImagesFolder, dst.filename().string());
}

std::string OXMPlainResultPath(const fs::path& dst)
{
    return OXMFormat("%1%/%2%", kImagesFolder, dst.filename().string());
}

std::string OXMPreferredNameFormat(const std::string& fileName)
{
    // The extension keeps its dot and is the last one: "a.tar.gz" gives "a.tar%1%.gz", and a name
    // without an extension gets the number at its end.
    const std::string extension = fs::path(fileName).extension().string();
    return eraseSuffixString(fileName, extension) + "%1%" + extension;
}

std::string OXMPreferredUniqueFileName(const fs::path& folder, const std::string& fileName, const std::string& format)
{
    if (!fs::exists(folder / fileName)) {
        return fileName;
    }
    // Numbering starts at 2 because the plain name counts as the first.
    for (int i = 2; i <= 2000; ++i) {
        std::string candidate = boost::replace_all_copy(format, "%1%", std::to_string(i));
        if (!fs::exists(folder / candidate)) {
            return candidate;
        }
    }
    return {};
}

bool OXMCreatePicture(const CFileCreator& creator, const std::string& operation, const fs::path& dst,
    const std::function<bool()>& draw, const std::function<void()>& record)
{
    bool drawn = false;
    try {
        drawn = draw();
        if (!drawn) {
            // Thrown so that a drawing answering false is logged by the same handler as one that
            // throws.
            throw std::runtime_error(OXMFormat("%1%:%2% error", operation, dst.string()));
        }
        // Runs after drawn is set, so an exception here is logged without changing the answer.
        record();
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(creator, "createFile"), error);
    }
    return drawn;
}

bool OXMCopySourcePicture(
    const CFileCreator& creator, const fs::path& src, const std::string& srcImage, const fs::path& dst)
{
    try {
        const std::optional<fs::path> source = confinedJoin(src, srcImage);
        if (source && fs::is_regular_file(*source)) {
            fs::copy_file(*source, dst); // never over an existing file
        }
        // Also reached when nothing was copied, so true does not mean that dst exists.
        return true;
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(creator, "setup"), error);
        return false;
    }
}
