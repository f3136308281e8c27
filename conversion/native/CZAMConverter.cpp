#include "conversion/native/CZAMConverter.h"

#include <array>
#include <stdexcept>
#include <string_view>

#include <boost/filesystem/operations.hpp>

#include "conversion/engine/COXMConverterTable.h"
#include "conversion/engine/Zip.h"
#include "conversion/framework/OXMFileUtility.h"
#include "conversion/framework/OXMFormat.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/framework/OXMXMLCheck.h"

namespace fs = boost::filesystem;
namespace pt = boost::property_tree;

namespace {

const char* const kAttributes = "<xmlattr>";
const char* const kDataFolder = "data";
const char* const kContentFile = "content.xml";

// Attributes of strokes that the archive does not carry, except on pictures.
constexpr std::array<std::string_view, 5> kLineStyleAttributes = {
    "stroke-dasharray",
    "stroke-linecap",
    "stroke-lineshape-start",
    "stroke-lineshape-end",
    "stroke-linejoin",
};

bool isLineStyleAttribute(const std::string& name)
{
    for (const auto lineStyle : kLineStyleAttributes) {
        if (name == lineStyle) {
            return true;
        }
    }
    return false;
}

// Appends an attribute to the element, after the ones it has; a repeated name is kept as it stands.
void appendAttribute(pt::ptree& element, const std::string& name, const pt::ptree& value)
{
    auto attributes = element.find(kAttributes);
    pt::ptree* target = nullptr;
    if (attributes == element.not_found()) {
        target = &element.push_back(pt::ptree::value_type(kAttributes, pt::ptree()))->second;
    } else {
        target = &attributes->second;
    }
    target->push_back(pt::ptree::value_type(name, value));
}

// Walks the children of a root, page or group in document order: each attribute goes to onAttribute, every
// other child to onChild. Answers false when onChild answered false for a child (the walk goes on).
template <typename OnAttribute, typename OnChild>
bool walkChildren(const pt::ptree& source, OnAttribute onAttribute, OnChild onChild)
{
    bool result = true;
    for (const auto& [childName, child] : source) {
        if (childName == kAttributes) {
            for (const auto& [attributeName, value] : child) {
                onAttribute(attributeName, value);
            }
        } else if (!onChild(childName, child)) {
            result = false;
        }
    }
    return result;
}

} // namespace

CZAMConverter::CZAMConverter()
{
    OXMLogInfo(OXMLogName(*this, "CZAMConverter"));
}

CZAMConverter::~CZAMConverter()
{
    OXMLogInfo(OXMLogName(*this, "~CZAMConverter"));
}

// Opening

bool CZAMConverter::unzip()
{
    return OXMLoggedStep(OXMLogName(*this, "unzip"), [this] {
        const fs::path destination = getUnzipDstPath();
        if (fs::exists(destination)) {
            fs::remove_all(destination);
        }
        fs::create_directories(destination);
        const fs::path source = getReadSrcPath();
        if (source.extension() != ".zam") {
            throw std::runtime_error(OXMFormat("invalid file extension:%1%", source.string()));
        }
        const int result = Unzip(source.c_str(), destination.c_str(), nullptr, nullptr, nullptr);
        if (result != 0) {
            throw std::runtime_error(OXMFormat("Unzip() returns invalid %1%", result));
        }
        const fs::path content = destination / kDataFolder / kContentFile;
        boost::system::error_code ignored;
        if (!fs::exists(fs::symlink_status(content, ignored))) {
            throw std::runtime_error(OXMFormat("file not exists:%1%", content.string()));
        }
        // The archive's content goes to the application's reader as it is: it must be whole XML.
        OXMCheckXMLFile(content);
        return true;
    });
}

bool CZAMConverter::convertToZAM()
{
    return OXMLoggedStep(OXMLogName(*this, "convertToZAM"), [this] {
        try {
            const fs::path destination = getConvertToZAMDstPath();
            if (fs::exists(destination)) {
                fs::remove_all(destination);
            }
            OXMRecursiveCopy(getUnzipDstPath() / kDataFolder, destination);
            return true;
        } catch (const fs::filesystem_error& error) {
            OXMLogException(OXMLogName(*this, "convertToZAM"), error);
            return false;
        }
    });
}

// Saving

bool CZAMConverter::convertFromZAM()
{
    return OXMLoggedStep(OXMLogName(*this, "convertFromZAM"), [this] {
        const fs::path data = getConvertFromZAMDstPath() / kDataFolder;
        try {
            if (fs::exists(data)) {
                fs::remove_all(data);
            }
            fs::create_directories(data);
        } catch (const fs::filesystem_error& error) {
            OXMLogException(OXMLogName(*this, "convertFromZAM"), error);
            return false;
        }
        pt::ptree source;
        readXMLFile(getWriteSrcPath() / kContentFile, source);
        const pt::ptree sourceRoot = source.get_child("zam");
        pt::ptree root;
        const bool result = parserForElementZam(sourceRoot, root);
        pt::ptree document;
        document.push_back(pt::ptree::value_type("zam", root));
        writeXMLFile(data / kContentFile, document);
        return result;
    });
}

bool CZAMConverter::zip()
{
    return OXMLoggedStep(OXMLogName(*this, "zip"), [this] {
        const fs::path folder = getZipDstPath();
        try {
            if (fs::exists(folder)) {
                fs::remove_all(folder);
            }
            fs::create_directories(folder);
            const fs::path archive = folder / getWriteDstPath().filename();
            const fs::path data = getConvertFromZAMDstPath() / kDataFolder;
            const int result = Zip(data.c_str(), archive.c_str(), nullptr, nullptr, 1, 1);
            if (result != 0) {
                throw std::runtime_error(OXMFormat("Zip() returns invalid %1%", result));
            }
            return true;
        } catch (...) {
            boost::system::error_code ignored;
            fs::remove_all(folder, ignored);
            throw;
        }
    });
}

// Building the archive's document

bool CZAMConverter::parserForElementZam(const pt::ptree& source, pt::ptree& root)
{
    const std::string name = OXMLogName(*this, "parserForElementZam");
    return OXMGuardedStep(name, [&] {
        return walkChildren(
            source,
            [&](const std::string& attributeName, const pt::ptree& value) {
                OXMLogError(OXMFormat("%1% [Attribute] %2%=%3%", name, attributeName, value.data()));
                appendAttribute(root, attributeName, value);
            },
            [&](const std::string& childName, const pt::ptree& child) {
                if (childName != "zam:page") {
                    return true;
                }
                pt::ptree page;
                if (!parserForElementZamPage(child, page)) {
                    return false;
                }
                root.push_back(pt::ptree::value_type(childName, page));
                return true;
            });
    });
}

bool CZAMConverter::parserForElementZamPage(const pt::ptree& source, pt::ptree& page)
{
    return OXMGuardedStep(OXMLogName(*this, "parserForElementZamPage"), [&] {
        return copyContents(source, page, [&](const std::string& attributeName, const pt::ptree& value) {
            appendAttribute(page, attributeName, value);
            if (attributeName == "bg-image" || attributeName == "bg-image2") {
                // A picture that is missing or lies outside the native folder is not packed; the reference
                // stays as it was.
                copyReferencedImage(value.data());
            }
        });
    });
}

bool CZAMConverter::convertElements(const std::string& elementName, const pt::ptree& source, pt::ptree& parent)
{
    return OXMGuardedStep(OXMLogName(*this, "convertElements"), [&] {
        pt::ptree element;
        bool built = true;
        if (elementName == "zam:g") {
            built = copyGroupElement(source, element);
        } else if (elementName == "zam:polyline" || elementName == "zam:rectangle" || elementName == "zam:ellipse" ||
            elementName == "zam:line" || elementName == "zam:triangle" || elementName == "zam:text") {
            built = copyElement(source, element);
        } else if (elementName == "zam:image") {
            built = copyImageElement(source, element);
        } else if (elementName == "zam:link" || elementName == "zam:video") {
            return true;
        }
        if (!built) {
            return false;
        }
        parent.push_back(pt::ptree::value_type(elementName, element));
        return true;
    });
}

bool CZAMConverter::copyGroupElement(const pt::ptree& source, pt::ptree& group)
{
    return OXMGuardedStep(OXMLogName(*this, "copyGroupElement"), [&] {
        return copyContents(source, group, [&](const std::string& attributeName, const pt::ptree& value) {
            if (!isLineStyleAttribute(attributeName)) {
                appendAttribute(group, attributeName, value);
            }
        });
    });
}

bool CZAMConverter::copyContents(const pt::ptree& source, pt::ptree& target, const AttributeHandler& onAttribute)
{
    return walkChildren(source, onAttribute, [&](const std::string& childName, const pt::ptree& child) {
        return convertElements(childName, child, target);
    });
}

bool CZAMConverter::copyElement(const pt::ptree& source, pt::ptree& element)
{
    return OXMGuardedStep(OXMLogName(*this, "copyElement"), [&] {
        pt::ptree collected;
        if (const auto attributes = findAttribute(source)) {
            for (const auto& [attributeName, value] : *attributes) {
                if (!isLineStyleAttribute(attributeName)) {
                    appendAttribute(collected, attributeName, value);
                }
            }
        }
        element.swap(collected);
        return true;
    });
}

bool CZAMConverter::copyImageElement(const pt::ptree& source, pt::ptree& element)
{
    return OXMGuardedStep(OXMLogName(*this, "copyImageElement"), [&] {
        bool result = true;
        pt::ptree collected;
        if (const auto attributes = findAttribute(source)) {
            for (const auto& [attributeName, value] : *attributes) {
                appendAttribute(collected, attributeName, value);
                if (attributeName == "image" && !copyReferencedImage(value.data())) {
                    result = false;
                }
            }
        }
        if (result) {
            element.swap(collected);
        }
        return result;
    });
}

bool CZAMConverter::copyReferencedImage(const std::string& reference)
{
    return copyImageFromZAM(erasePrefixString(reference, "./"));
}

void CZAMRegisterConverter()
{
    COXMConverterTable::registerConverterClass<CZAMConverter>(".zam");
}
