/*
 * Remembers written bitmaps under their file's device and inode number, and hands one out only
 * while the file still looks as it did when kept.
 */
#include "conversion/engine/OXMWrittenPictures.h"

#include <sys/stat.h>

void OXMWrittenPictures::keep(const std::filesystem::path& file, QImage bitmap)
{
    // The file is looked at before the lock is taken, so slow file access does not hold up other
    // threads.
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return;
    Written written {status.st_size, static_cast<long long>(status.st_mtim.tv_sec),
        static_cast<long long>(status.st_mtim.tv_nsec), file.filename().string(), std::move(bitmap)};
    std::lock_guard lock(m_mutex);
    // An inode number can be used again for a new file, whose picture then replaces the old one.
    m_pictures.insert_or_assign(std::make_pair(status.st_dev, status.st_ino), std::move(written));
}

std::optional<QImage> OXMWrittenPictures::pictureOf(const std::filesystem::path& file) const
{
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    const auto found = m_pictures.find(std::make_pair(status.st_dev, status.st_ino));
    if (found == m_pictures.end())
        return std::nullopt;
    const Written& written = found->second;
    if (written.size != status.st_size || written.modifiedSeconds != status.st_mtim.tv_sec ||
        written.modifiedNanoseconds != status.st_mtim.tv_nsec || written.name != file.filename().string())
        return std::nullopt;
    return written.bitmap;
}
