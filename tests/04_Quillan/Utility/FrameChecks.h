#pragma once

// Checks of where windows and views stand: each of a list of named frames inside an area and none
// over another.

#include "platform/graphics/Geometry.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace frame_checks {

using NamedFrames = std::vector<std::pair<std::string, platform::Rect>>;

inline void expectInsideAndClearOfEachOther(const NamedFrames& frames, const platform::Rect& area)
{
    for (std::size_t index = 0; index < frames.size(); ++index) {
        const auto& [name, frame] = frames[index];
        EXPECT_FALSE(frame.isEmpty()) << name;
        EXPECT_TRUE(area.containsRect(frame))
            << name << " " << platform::stringFromRect(frame) << " outside " << platform::stringFromRect(area);
        for (std::size_t other = index + 1; other < frames.size(); ++other)
            EXPECT_FALSE(frame.intersectsRect(frames[other].second))
                << name << " " << platform::stringFromRect(frame) << " over " << frames[other].first << " "
                << platform::stringFromRect(frames[other].second);
    }
}

} // namespace frame_checks
