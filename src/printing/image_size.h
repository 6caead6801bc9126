#pragma once

#include <QByteArray>
#include <QSize>

#include <optional>

namespace printing {

// The width and height in pixels of a PNG, JPEG or BMP picture, read from
// its header alone; nothing for another format, a truncated header or a
// size that is not above 0.
std::optional<QSize> image_pixel_size(const QByteArray& bytes);

} // namespace printing
