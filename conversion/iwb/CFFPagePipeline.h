#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "conversion/framework/CXMLPage.h"
#include "conversion/native/CNativeWriterFactory.h"

// Converts an imported document's pages to native and hands each on, in page order, on the calling thread.
// A page all of whose readers convert on their own (CCFFShapeReader::convertsOnItsOwn) and that is not long is
// converted and made into its native text (CNativeWriterFactory::makePageText) on a worker thread ahead of its
// turn, with a few megabytes of such pages under way at once; every other page is converted on the calling
// thread when its turn comes, and handed on without a text. A page made ahead brings its notes
// (OXMOrderedEffects) and its error along and both come at its turn: the notes, the texts and the first failure
// ("page convert error", "shape convert error", a writer's error) are those of converting every page in turn on
// one thread, and no page after a failed one is handed on.
class CFFPagePipeline {
public:
    // The page converted, with its text when it was made ahead (the hand may take the text; null otherwise).
    using Hand = std::function<void(CXMLPage& page, CNativeWriterFactory::PageText* text)>;

    // Pages with more bytes of attributes as read than this are converted in turn (their text would be held
    // whole), and pages made ahead hold at most about kAheadBytes of such attributes.
    static constexpr std::size_t kLongestPageAhead = std::size_t {8} << 20;
    static constexpr std::size_t kAheadBytes = std::size_t {16} << 20;

    // `workers` threads at most; none converts every page in turn.
    CFFPagePipeline(const CNativeWriterFactory& writer, std::size_t workers);

    void convert(const std::vector<std::shared_ptr<CXMLPage>>& pages, const Hand& hand) const;

private:
    const CNativeWriterFactory& m_writer;
    std::size_t m_workers;
};
