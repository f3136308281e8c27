// libFuzzer target of the IWB import as the program opens a package: the IWB converter unpacks it, reads its
// "content.xml" while unpacking it, converts the pages (pages of plain drawings on every processor) and writes
// the native folder. An input that begins with "PK" is taken as a package as it stands; any other input is taken
// as "content.xml" and packed into a package beside the files the seeds refer to, so that mutations reach the
// readers instead of failing the archive's checks. Each import runs in a working folder inside a sandbox; errors
// must end as exceptions; crashes, leaks, undefined behaviour, anything left in the sandbox outside the native
// folder, and a number of the written native "content.xml" that is not finite are findings.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string_view>

#include "conversion/engine/COXMTools.h"
#include "conversion/engine/Zip.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/iwb/CCFFConverter.h"
#include "fuzz/common/NativeNumbers.h"
#include "fuzz/common/Sandbox.h"

namespace fs = std::filesystem;
using fuzzcheck::expectOnly;
using fuzzcheck::writeFile;

namespace {

const fs::path& sandbox()
{
    return fuzzcheck::sandbox("quillan-iwb-fuzz-XXXXXX");
}

// The bytes of every picture of the sandbox: a PNG signature.
constexpr std::string_view kPicture("\x89PNG\r\n\x1a\n", 8);

// The host's tools with the working folder in the sandbox. Pictures are not drawn: each is a small file, so that
// the pages that wait for their pictures are written as after a drawing.
class SandboxTools : public COXMTools {
public:
    SandboxTools() { setWorkingPath((sandbox() / "work").string()); }

    bool createPolygonImage(const path& file, const OXMAttrMap&, OXMAttrMap& result) override
    {
        result = {{"x", "0"}, {"y", "0"}, {"width", "1"}, {"height", "1"}};
        return picture(file);
    }
    bool createEllipseImage(const path& file, const OXMAttrMap&) override { return picture(file); }
    bool createBGImage(const path& file, const OXMAttrMap&, const OXMAttrMap&) override { return picture(file); }
    bool createBGImage(const path& file, const OXMAttrMap&, const OXMPathList&) override { return picture(file); }
    bool createBGRepeatedImage(const path& file, const OXMAttrMap&) override { return picture(file); }

private:
    static bool picture(const path& file)
    {
        writeFile(file.string(), kPicture);
        return true;
    }
};

// Packs the text as "content.xml" with the files the seeds refer to.
void packContent(std::string_view content, const fs::path& package)
{
    const fs::path files = sandbox() / "package";
    fs::remove_all(files);
    fs::create_directories(files / "images");
    fs::create_directories(files / "media");
    writeFile(files / "content.xml", content);
    for (const char* name : {"images/photo.png", "images/bg.png", "images/l.png"}) {
        writeFile(files / name, kPicture);
    }
    writeFile(files / "images" / "doc.pdf", "%PDF-1.4\n");
    writeFile(files / "media" / "clip.mov", "movie");
    ZipForCFF(files.c_str(), package.c_str(), nullptr, nullptr);
    fs::remove_all(files);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    OXMSetLoggingEnabled(false);
    COXMTools::initTool(std::make_shared<SandboxTools>());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const fs::path package = sandbox() / "input.iwb";
    const fs::path native = sandbox() / "work" / "data";
    if (input.substr(0, 2) == "PK") {
        writeFile(package, input);
    } else {
        packContent(input, package);
    }
    {
        CCFFConverter converter;
        converter.setReadSrcPath(package.string());
        converter.setReadDstPath(native.string());
        try {
            if (converter.readProcess()) {
                boost::property_tree::ptree content;
                readXMLFile((native / "content.xml").string(), content);
                fuzzcheck::abortOnNonFiniteNativeNumber(content);
            }
        } catch (const std::exception&) {
            // A refused package is an expected outcome.
        }
    }
    // The elements read in part are the host's to tell; here they are only let go.
    COXMTools::sharedTool()->takePartlyReadElements();
    expectOnly(sandbox(), {"input.iwb", "work"});
    expectOnly(sandbox() / "work", {"data"});
    return 0;
}
