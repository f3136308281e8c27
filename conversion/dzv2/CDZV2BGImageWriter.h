#pragma once

#include <string>

#include "conversion/dzv2/CDZV2ShapeWriter.h"
#include "conversion/framework/CFileCreator.h"

// The page background of a new-format page: an "image" element covering the page that shows a plain white
// picture named after the page file. Converting it queues that picture and the page's background-id text
// file on the running conversion.
class CDZV2BGImageWriter : public CDZV2ShapeWriter, public CFileCreatorDelegate {
public:
    CDZV2BGImageWriter() = default;
    ~CDZV2BGImageWriter() override;

    // The background picture's file name: "<pageName>_BG_Image.png".
    std::string getElementId() const;
    bool convertFromNative() override;
    bool generate() override;
    void resultFileCreate(CFileCreator* creator) override;

    std::string pageName;
};
