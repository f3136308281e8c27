// libFuzzer target of the ".dzv" import. An input that begins with "PK" is taken as a package as it stands;
// any other input holds page texts separated by lines "--page--", which are packed into a package with a
// small picture beside them, so that mutations reach the page readers instead of failing the zip checks.
// Each package is imported without and with a password into a working folder inside a sandbox; anything
// that appears in the sandbox outside the native folder is an escape or a leftover and aborts the run, as
// does a number of the written native "content.xml" that is not finite.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "conversion/dzv/CDZVConverter.h"
#include "conversion/engine/Zip.h"
#include "conversion/framework/COXMToolsInterface.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "fuzz/common/NativeNumbers.h"
#include "fuzz/common/Sandbox.h"

namespace fs = std::filesystem;
using fuzzcheck::expectOnly;
using fuzzcheck::writeFile;

namespace {

const fs::path& sandbox()
{
    return fuzzcheck::sandbox("quillan-dzv-fuzz-XXXXXX");
}

class SandboxTools : public COXMToolsInterface {
public:
    boost::filesystem::path getWorkingPath() override { return (sandbox() / "work").string(); }
};

// The picture beside the pages: only copied, never drawn (no drawing tools are installed here).
constexpr std::string_view kPicture("\x89PNG\r\n\x1a\n", 8);

void packPages(std::string_view text, const fs::path& package)
{
    const fs::path pages = sandbox() / "pages";
    fs::remove_all(pages);
    fs::create_directories(pages);
    constexpr std::string_view separator = "\n--page--\n";
    int number = 1;
    while (number <= 4) {
        const auto end = text.find(separator);
        writeFile(pages / ("page_" + std::to_string(number) + ".svg"), text.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + separator.size());
        ++number;
    }
    writeFile(pages / "pic.png", kPicture);
    ZipForDZV(pages.c_str(), package.c_str(), nullptr, nullptr);
    fs::remove_all(pages);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    OXMSetLoggingEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static SandboxTools tools;
    COXMToolsInterface::setSharedInterface(&tools);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const fs::path package = sandbox() / "input.dzv";
    if (input.substr(0, 2) == "PK") {
        writeFile(package, input);
    } else {
        packPages(input, package);
    }
    for (const char* password : {"", "secret"}) {
        CDZVConverter converter;
        converter.setReadSrcPath(package.string());
        converter.setReadDstPath((sandbox() / "work" / "data").string());
        converter.setReadSrcPassword(password);
        try {
            if (converter.readProcess()) {
                boost::property_tree::ptree content;
                readXMLFile((sandbox() / "work" / "data" / "content.xml").string(), content);
                fuzzcheck::abortOnNonFiniteNativeNumber(content);
            }
        } catch (const std::exception&) {
            // A refused package is an expected outcome.
        }
        expectOnly(sandbox(), {"input.dzv", "work"});
        expectOnly(sandbox() / "work", {"data"});
        expectOnly(sandbox() / "work" / "data", {"content.xml", "images"});
    }
    return 0;
}
