#pragma once

// The well-formedness check of an archive's content file, made on a thread of its own while Unzip inflates
// and writes that file, instead of reading the written file again afterwards. Only the bytes of one whole,
// verified entry count: when the entry was not heard exactly once, or the extraction stopped, the caller
// checks the file as before.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <streambuf>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "conversion/engine/UnzipListening.h"

class CZAMContentCheck final : public UnzipEntryListener {
public:
    // The entry's name as the archive stores it ("data/content.xml"); names differing only in repeated
    // slashes reach the same file and count as the same entry.
    explicit CZAMContentCheck(std::string entryName);
    CZAMContentCheck(const CZAMContentCheck&) = delete;
    CZAMContentCheck& operator=(const CZAMContentCheck&) = delete;
    // Stops a check still waiting for bytes and joins its thread.
    ~CZAMContentCheck() override;

    bool hearsEntry(std::string_view name) override;
    void entryBytes(const std::uint8_t* data, std::size_t size) override;
    void entryEnd() override;

    // Waits for the check. False when it does not stand for the file (then nothing is raised); true when the
    // file is well-formed; otherwise raises what OXMCheckWellFormedXML raised.
    bool finish();

private:
    // The heard blocks, handed from the extracting thread to the checking one; at most a few wait at once.
    class BlockStream : public std::streambuf {
    public:
        void push(const std::uint8_t* data, std::size_t size);
        // No more blocks come.
        void close();
        // Reading ends: the reader gets no more blocks, and blocks pushed from now on are dropped.
        void stopReading();

    protected:
        int_type underflow() override;

    private:
        std::mutex m_mutex;
        std::condition_variable m_changed;
        std::deque<std::vector<char>> m_blocks;
        std::vector<char> m_current;
        bool m_closed = false;
        bool m_readerStopped = false;
    };

    std::string m_entryName;
    int m_hearings = 0;
    bool m_whole = false;
    // The check could not follow the entry (no thread, no memory for a block).
    bool m_failed = false;
    BlockStream m_stream;
    std::exception_ptr m_error;
    // Last: joined first, while the stream it reads is still there.
    std::jthread m_thread;
};
