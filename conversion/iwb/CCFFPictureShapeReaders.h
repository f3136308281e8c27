#pragma once

#include "conversion/framework/CFileCreator.h"
#include "conversion/iwb/CCFFShapeReader.h"

// "svg:polygon" drawn as a picture: the reader queues a polygon picture and becomes a "zam:image" at the
// box the drawn picture reports.
class CCFFPolygonReader : public CCFFShapeReader, public CFileCreatorDelegate {
public:
    bool convertToNative() override;
    void resultFileCreate(CFileCreator* creator) override;
};

// "svg:circle" and "svg:ellipse" drawn as pictures: the reader queues an ellipse picture of the shape's box
// and becomes a "zam:image" at that box grown by the stroke width.
class CCFFCircleImageReader : public CCFFShapeReader, public CFileCreatorDelegate {
public:
    void Release() override;
    bool convertToNative() override;
    void resultFileCreate(CFileCreator* creator) override;

    bool m_isCircle = false;
};
