/*
 * Hands the children of a group, one by one, to the shared new-format reader factory and raises an
 * error at the first failure.
 */
#include "conversion/legacy/CDZV2GroupReader.h"

#include <stdexcept>

#include "conversion/dzv2/CDZV2ReaderFactory.h"

CDZV2GroupReader::~CDZV2GroupReader() = default;

bool CDZV2GroupReader::parse(CXMLPage*, const Element& element)
{
    const boost::property_tree::ptree tree = element.second;
    CDZV2ReaderFactory* factory = CDZV2ReaderFactory::sharedInstance();
    if (factory == nullptr) {
        throw std::runtime_error("parsePageItem error");
    }
    for (const auto& child : tree) {
        // This group stands in for the page, so the shape readers join the group.
        if (!factory->parsePageItem(this, child)) {
            throw std::runtime_error("parsePageItem error");
        }
    }
    return true;
}
