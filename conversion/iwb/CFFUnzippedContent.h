#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "conversion/engine/UnzipListening.h"
#include "conversion/framework/OXMOrderedEffects.h"

class CXMLDocument;

// Reads an IWB package's "content.xml" (CFFReadContent, with the reader factory installed) on a thread of its
// own while Unzip extracts it, from the bytes as they are inflated, so that reading and unpacking go side by
// side. The reading makes the document as reading the file does, its page size and every other change of it
// included; only its notes to the host are kept (OXMOrderedEffects) until the document is taken. When the
// archive holds no entry "content.xml", more than one, or its extraction fails, nothing read is kept: the file
// unpacked is read as before.
class CFFUnzippedContent : public UnzipEntryListener {
public:
    CFFUnzippedContent();
    // Stops the reading (as an extraction that failed) and waits for its thread.
    ~CFFUnzippedContent() override;
    CFFUnzippedContent(const CFFUnzippedContent&) = delete;
    CFFUnzippedContent& operator=(const CFFUnzippedContent&) = delete;

    bool hearsEntry(std::string_view name) override;
    void entryBytes(const std::uint8_t* data, std::size_t size) override;
    void entryEnd() override;

    // After Unzip: waits for the reading; true when one entry "content.xml" was extracted whole and read.
    bool finished(bool unzipped);
    // Then, at the point where the file would be read: carries out the reading's notes and hands over the
    // document read, or raises the reading's own error (the document is gone then, and no note refers to it).
    std::unique_ptr<CXMLDocument> takeDocument();

private:
    class Blocks;
    void read();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    // The inflated blocks not yet read, and blocks read whose room serves again.
    std::deque<std::vector<char>> m_waiting;
    std::vector<std::vector<char>> m_spare;
    std::size_t m_heard = 0;
    bool m_ended = false;
    bool m_stopped = false;
    bool m_readingDone = false;
    OXMOrderedEffects m_effects;
    std::unique_ptr<CXMLDocument> m_document;
    std::exception_ptr m_error;
    std::jthread m_thread;
};
