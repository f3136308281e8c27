/*
 * Checks that converting pages on several threads, placing many pages at once and reading content
 * while it is unpacked give the same result as the plain sequential way. The pipeline tests
 * convert one document first without workers and then with several, comparing texts, notes and
 * error. The unpacking tests drive CFFUnzippedContent in its order of calls: hearsEntry,
 * entryBytes, entryEnd, finished, takeDocument. Expected values come from the fixture documents,
 * so changing those means changing the counts here.
 */
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IwbFixtures.h"
#include "IwbTestSupport.h"
#include "conversion/framework/OXMNumbers.h"
#include "conversion/iwb/CCFFDocumentReader.h"
#include "conversion/iwb/CCFFReaderRecords.h"
#include "conversion/iwb/CCFFShapeReader.h"
#include "conversion/iwb/CFFContentReader.h"
#include "conversion/iwb/CFFPagePipeline.h"
#include "conversion/iwb/CFFUnzippedContent.h"
#include "conversion/native/CNativeWriterFactory.h"

namespace {

using namespace iwbtest;

// The two-argument convert hides the one of ReaderFixture, which cannot be called unqualified in
// these tests.
class PagePipelineTest : public ReaderFixture {
protected:
    ConvertedPages convert(const std::string& content, std::size_t workers)
    {
        // A reader factory and notes of their own, as for each import.
        TearDown();
        // The test framework has already run SetUp once, so the pair replaces that factory and
        // leaves exactly one for the final TearDown. The tools are installed before reading, so
        // notes made while reading are recorded too.
        SetUp();
        const auto tools = NoteRecordingTools::install();
        std::unique_ptr<CXMLDocument> document = read(content);
        auto* iwb = dynamic_cast<CCFFDocumentReader*>(document.get());
        EXPECT_NE(iwb, nullptr);
        ConvertedPages converted = convertPages(*iwb, workers);
        converted.takeNotes(*tools);
        return converted;
    }
};

TEST_F(PagePipelineTest, PagesMadeAheadComeInPageOrderWithTheNotesOfOneThread)
{
    // Converting every page in turn on the calling thread is the measure.
    for (const bool withFailure : {false, true}) {
        SCOPED_TRACE(withFailure ? "a page fails" : "every page converts");
        const std::string content = mixedDocument(withFailure);
        const ConvertedPages inTurn = convert(content, 0);
        // Pages count from 0: when page 8 fails, pages 0 to 7 have been handed on, which makes 8
        // texts. The notes follow suit: colour on page 5 and strokes on pages 6 and 11, the last
        // of which is not reached after a failure.
        ASSERT_EQ(inTurn.texts.size(), withFailure ? 8u : 14u);
        EXPECT_EQ(inTurn.error, withFailure ? "shape convert error" : "");
        // The first colour that cannot be read, and each stroke refused before the failed page.
        ASSERT_EQ(inTurn.notes.size(), withFailure ? 2u : 3u);
        EXPECT_NE(inTurn.notes.front().find("no-colour-5"), std::string::npos);
        // One worker, fewer than the pages, and more again: the outcome must not depend on the
        // number. With a failure this also means that pages after the failed one leave neither
        // text nor note, even if a worker had begun them.
        for (const std::size_t workers : {1u, 3u, 8u}) {
            SCOPED_TRACE(std::to_string(workers) + " workers");
            const ConvertedPages ahead = convert(content, workers);
            EXPECT_EQ(ahead.error, inTurn.error);
            EXPECT_EQ(ahead.texts, inTurn.texts);
            EXPECT_EQ(ahead.notes, inTurn.notes);
            EXPECT_EQ(ahead.partlyRead, inTurn.partlyRead);
        }
    }
}

TEST_F(PagePipelineTest, PagesOfALargeDocumentArePlacedSideBySideWithTheirRecordsAndTheDocumentsSize)
{
    // Pages without a size of their own take their background rectangle's: the document's size is the largest.
    // Enough elements that the pages are placed on several threads where there are several processors.
    const std::unique_ptr<CXMLDocument> document = read(manyPagesDocument());
    // Page 17 is 2000 wide, while the last page has 1000 + 10 x 29 = 1290, so taking the last
    // page's size instead of the largest would fail.
    EXPECT_EQ(document->m_width, OXMDecimalText(2000));
    ASSERT_EQ(document->m_pageList.size(), static_cast<std::size_t>(kManyPages));
    for (int page = 0; page < kManyPages; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const auto& shapes = document->m_pageList[page]->m_shapeList;
        ASSERT_EQ(shapes.size(), static_cast<std::size_t>(kManyStrokes + 1));
        // Runs to kManyStrokes inclusive, because the background rectangle takes index 0 and moves
        // the strokes up by one.
        for (int at = 0; at <= kManyStrokes; ++at) {
            const auto& reader = dynamic_cast<const CCFFShapeReader&>(*shapes[at]);
            // Page 2 at 1 gives 2 x 150 + 1 - 1 = 300, and page 29 at 150 gives 4499, the last id.
            // For the background the number belongs to no stroke of the page and is not used.
            const int id = page * kManyStrokes + at - 1;
            const std::string wanted = at == 0 ? "bg" + std::to_string(page) : "p" + std::to_string(id);
            ASSERT_EQ(reader.m_parsedAttrs.get("id"), wanted);
            // 150 is no multiple of 7, so the recorded strokes sit at different places on
            // successive pages: page 1 starts with id 150 and its first record belongs to 154.
            // Records assigned by position on the page would be noticed.
            const bool recorded = at == 0 || id % 7 == 0;
            ASSERT_EQ(reader.m_element != nullptr, recorded) << wanted;
            if (recorded) {
                EXPECT_EQ(reader.m_element->getAttr("ref"), wanted);
            }
        }
    }
}

// The content read while it is unpacked, from blocks handed over as Unzip hands them.
class UnzippedContentTest : public ReaderFixture {
protected:
    // Each piece is destroyed after its call, so the receiver may not keep the pointer. The block
    // size must not be zero, or the loop would not advance; the last piece may be shorter.
    static void hand(CFFUnzippedContent& content, const std::string& text, std::size_t block)
    {
        for (std::size_t at = 0; at < text.size(); at += block) {
            const std::string piece = text.substr(at, block);
            content.entryBytes(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
        }
    }
};

TEST_F(UnzippedContentTest, TheContentReadWhileUnpackedIsTheDocumentOfItsText)
{
    const std::string text = mixedDocument(false);
    // Blocks small enough that the unpacking waits for the reading.
    for (const std::size_t block : {std::size_t {7}, std::size_t {4096}, text.size()}) {
        SCOPED_TRACE(block);
        CFFUnzippedContent content;
        // Only the content document is of interest; for a picture the answer is no, and no bytes
        // are handed over.
        EXPECT_FALSE(content.hearsEntry("images/picture.png"));
        ASSERT_TRUE(content.hearsEntry("content.xml"));
        hand(content, text, block);
        content.entryEnd();
        ASSERT_TRUE(content.finished(true));
        const std::unique_ptr<CXMLDocument> document = content.takeDocument();
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->m_pageList.size(), 14u);
        // The same text is read in one go for comparison. The last page is chosen because a lost
        // or doubled block would most likely show at the end.
        EXPECT_EQ(document->m_pageList.back()->m_shapeList.size(), read(text)->m_pageList.back()->m_shapeList.size());
    }
}

TEST_F(UnzippedContentTest, WhatTheUnpackingCannotVouchForIsNotKept)
{
    const std::string text = mixedDocument(false);
    {
        SCOPED_TRACE("the extraction fails inside the entry");
        CFFUnzippedContent content;
        ASSERT_TRUE(content.hearsEntry("content.xml"));
        // Half the text and no entryEnd, followed by finished(false), is how an extraction that
        // breaks off looks to the content.
        hand(content, text.substr(0, text.size() / 2), 512);
        EXPECT_FALSE(content.finished(false));
    }
    {
        SCOPED_TRACE("a second entry of the name, unpacked over the first");
        CFFUnzippedContent content;
        ASSERT_TRUE(content.hearsEntry("content.xml"));
        hand(content, text, 512);
        content.entryEnd();
        // Refusing the second entry also gives up the first, complete one: finished(true) then
        // returns false although the unpacking went well.
        EXPECT_FALSE(content.hearsEntry("content.xml"));
        EXPECT_FALSE(content.finished(true));
    }
    {
        SCOPED_TRACE("no entry of the name");
        CFFUnzippedContent content;
        // The name is compared with its case, so "Content.xml" is a different entry.
        EXPECT_FALSE(content.hearsEntry("Content.xml"));
        EXPECT_FALSE(content.finished(true));
    }
    {
        SCOPED_TRACE("an error of the text is raised when the document is taken, as reading the file raises it");
        const std::string broken = text.substr(0, text.size() - 10);
        std::string fileError;
        try {
            read(broken);
        } catch (const std::exception& error) {
            fileError = error.what();
        }
        // Makes sure that the cut really breaks the document; otherwise the comparison below would
        // prove nothing.
        ASSERT_FALSE(fileError.empty());
        CFFUnzippedContent content;
        ASSERT_TRUE(content.hearsEntry("content.xml"));
        hand(content, broken, 512);
        content.entryEnd();
        // finished reports on the unpacking, not on the text, so it is true here and the parse
        // error waits for takeDocument.
        ASSERT_TRUE(content.finished(true));
        try {
            content.takeDocument();
            ADD_FAILURE() << "no error raised";
        } catch (const std::exception& error) {
            EXPECT_EQ(std::string(error.what()), fileError);
        }
    }
}

} // namespace
