#pragma once

// A link object for a video file; it adds nothing of its own.

#include "04_Quillan/Graphic/ZAMLink.h"

class ZAMVideo : public ZAMLink {
public:
    ZAMVideo() = default;

    std::string_view className() const override { return "ZAMVideo"; }

protected:
    std::shared_ptr<ZAMGraphic> newInstance() const override { return std::make_shared<ZAMVideo>(); }
};
