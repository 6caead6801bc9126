#pragma once

#include <QByteArray>
#include <QSize>

#include <optional>

namespace printing {

// The width and height in pixels of a PNG, JPEG or BMP picture as it is
// shown, read from its header alone: a JPEG whose Exif orientation turns it
// a quarter (a phone photo) has them exchanged, as browsers and the field
// placement editor show it upright. Nothing for another format, a
// truncated header or a size that is not above 0.
std::optional<QSize> image_pixel_size(const QByteArray& bytes);

} // namespace printing
