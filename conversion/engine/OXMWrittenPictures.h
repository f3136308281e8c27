#pragma once

#include <QImage>

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>

// Pictures that a conversion wrote as files, kept for the reader of the native folder it makes, which then
// takes them instead of decoding the files again. A picture is found by the identity of its file: the device
// and file number, which a move within the file system keeps, with the file's size, modification time and
// name, so that a file changed or replaced since it was written is read from the file. The pictures are
// shared, not taken: a reader that reads a file twice gets the same picture twice. Safe to use from several
// threads.
class OXMWrittenPictures {
public:
    // Keeps the bitmap as the picture of the file just written; nothing when the file cannot be looked at.
    void keep(const std::filesystem::path& file, QImage bitmap);
    // The picture written to the file, when the file is still the one written.
    std::optional<QImage> pictureOf(const std::filesystem::path& file) const;

private:
    struct Written {
        off_t size = 0;
        long long modifiedSeconds = 0;
        long long modifiedNanoseconds = 0;
        std::string name;
        QImage bitmap;
    };

    mutable std::mutex m_mutex;
    std::map<std::pair<dev_t, ino_t>, Written> m_pictures;
};
