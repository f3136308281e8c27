#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/framework/OXMOrderedEffects.h"

namespace {

// A reading that keeps its notes (the content read while the package is unpacked) places pages on a worker
// thread that keeps the page's notes in turn: the page's notes join the reading's, in order, and none leaves
// before the reading's notes are carried out.
TEST(OrderedEffectsTest, NotesOfWorkDoneAheadInsideKeptWorkWaitForTheOuterKeeping)
{
    std::vector<std::string> notes;
    const auto note = [&notes](
                          std::string text) { OXMOrderedEffects::carryOut([&notes, text] { notes.push_back(text); }); };
    OXMOrderedEffects reading;
    {
        const OXMOrderedEffects::Keeping keeping(reading);
        note("page 1 read");
        OXMOrderedEffects page;
        std::thread([&] {
            const OXMOrderedEffects::Keeping onWorker(page);
            note("page 2 placed");
        }).join();
        page.carryOutKept();
        note("document read");
        EXPECT_EQ(notes, std::vector<std::string> {});
    }
    reading.carryOutKept();
    EXPECT_EQ(notes, (std::vector<std::string> {"page 1 read", "page 2 placed", "document read"}));
    reading.carryOutKept();
    note("at once");
    EXPECT_EQ(notes, (std::vector<std::string> {"page 1 read", "page 2 placed", "document read", "at once"}));
}

} // namespace
