#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "conversion/framework/CXMLGroup.h"
#include "conversion/framework/CXMLWriterFactory.h"
#include "conversion/framework/OXMTypes.h"

class CDZV2BGImageWriter;

// Writer factory of the new whiteboard format: turns the native document tree into the tree of SVG page
// writers. Each native element gets its writer by name ("zam:polyline" may give several pieces); native
// groups become group writers whose members also stand on the page in their place; links, videos and
// unknown elements get none.
class CDZV2WriterFactory : public CXMLWriterFactory {
public:
    CDZV2WriterFactory() = default;
    ~CDZV2WriterFactory() override;

    // The current writer factory when it is of this class, else null.
    static CDZV2WriterFactory* sharedInstance();

    std::unique_ptr<CXMLDocument> createDocument() override;
    std::shared_ptr<CXMLPage> createPage() override;
    bool createShape(CXMLPage* writerPage, CXMLShape* readerShape, std::shared_ptr<CXMLShape>& shape) override;
    virtual std::shared_ptr<CDZV2BGImageWriter> createBGImage();

    // Queues the page's plain background picture and its background-id text file on the running conversion.
    void requestBGPatternImage(CDZV2BGImageWriter* writer, const std::string& fileName, const OXMAttrMap& params,
        std::int32_t screens, const std::string& pattern);
    void requestBGIDTextfile(CDZV2BGImageWriter* writer, const std::string& text);
};

// A native group. It writes nothing: its members stand on the page as ordinary elements, and converting
// the group pushes its rotation into them (inner groups first), turning every member about the centre of
// the group's box.
class CDZV2GroupWriter : public CXMLGroup {
public:
    CDZV2GroupWriter() = default;
    ~CDZV2GroupWriter() override;

    using CXMLGroup::readerToWriter;
    virtual bool readerToWriter(CXMLGroup* readerGroup);
    bool convertFromNative() override;
    bool generate() override;

    // The drawing elements of the group at any depth, without group writers.
    std::vector<std::shared_ptr<CXMLShape>> getGroupingList();
    OXMAttrMap getGroupInGroupRect() const;

    OXMAttrMap mergeParam;
    // The box of a rotated group with its "transform", for the enclosing group; empty otherwise.
    OXMAttrMap groupInGroupRect;
};
