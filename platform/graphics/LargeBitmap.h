#pragma once

#include <QImage>

namespace platform {

// A bitmap of the size and format whose memory the system maps in 2 MiB pages where it can, for pictures of
// several megabytes: a 2560 x 1498 picture then costs a handful of first-touch page faults instead of about
// 3,700, which take tens of microseconds each in some virtual machines. Smaller bitmaps, and those the system
// maps otherwise, are ordinary ones. The pixels are not set.
QImage newLargeBitmap(QSize size, QImage::Format format);

} // namespace platform
