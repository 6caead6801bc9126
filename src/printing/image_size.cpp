#include "printing/image_size.h"

#include <algorithm>

namespace printing {
namespace {

quint32 big_endian(const QByteArray& b, qsizetype at, int length) {
    quint32 value = 0;
    for (int i = 0; i < length; ++i)
        value = (value << 8) | static_cast<quint8>(b[at + i]);
    return value;
}

quint32 little_endian(const QByteArray& b, qsizetype at, int length) {
    quint32 value = 0;
    for (int i = length - 1; i >= 0; --i)
        value = (value << 8) | static_cast<quint8>(b[at + i]);
    return value;
}

std::optional<QSize> valid(qint64 width, qint64 height) {
    if (width <= 0 || height <= 0 || width > 1'000'000 || height > 1'000'000)
        return std::nullopt;
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

// The signature, then the IHDR chunk: width and height, 4 bytes each.
std::optional<QSize> png_size(const QByteArray& b) {
    if (b.size() < 24 || b.mid(12, 4) != "IHDR")
        return std::nullopt;
    return valid(big_endian(b, 16, 4), big_endian(b, 20, 4));
}

// The orientation tag (0x0112) of an Exif segment's first directory, or 1
// (upright) when the segment holds none or is cut short. The payload
// starts after the segment's length: "Exif\0\0", then a TIFF header in
// either byte order.
quint32 exif_orientation(const QByteArray& b, qsizetype payload, qsizetype end) {
    constexpr qsizetype kTiff = 6;
    if (end - payload < kTiff + 8 || b.mid(payload, kTiff) != QByteArray("Exif\0\0", kTiff))
        return 1;
    const qsizetype tiff = payload + kTiff;
    const bool motorola = b.mid(tiff, 2) == "MM";
    if (!motorola && b.mid(tiff, 2) != "II")
        return 1;
    const auto read = [&](qsizetype at, int length) -> std::optional<quint32> {
        if (at < tiff || at + length > end)
            return std::nullopt;
        return motorola ? big_endian(b, at, length) : little_endian(b, at, length);
    };
    const std::optional<quint32> directory = read(tiff + 4, 4);
    if (!directory)
        return 1;
    const qsizetype first = tiff + static_cast<qsizetype>(*directory);
    const std::optional<quint32> count = read(first, 2);
    for (quint32 i = 0; count && i < *count; ++i) {
        const qsizetype entry = first + 2 + static_cast<qsizetype>(i) * 12;
        const std::optional<quint32> tag = read(entry, 2);
        if (!tag)
            return 1;
        if (*tag == 0x0112) {
            const std::optional<quint32> value = read(entry + 8, 2);
            return value ? *value : 1;
        }
    }
    return 1;
}

// Segments from the start-of-image marker on, until a start-of-frame
// (SOF0 to SOF15 but DHT, JPG and DAC), which holds height then width.
// An Exif orientation of 5 to 8 turns the picture a quarter: it is shown
// with width and height exchanged, and so it is measured.
std::optional<QSize> jpeg_size(const QByteArray& b) {
    quint32 orientation = 1;
    qsizetype at = 2;
    while (at + 4 <= b.size()) {
        if (static_cast<quint8>(b[at]) != 0xFF)
            return std::nullopt;
        const quint8 marker = static_cast<quint8>(b[at + 1]);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // no length
            at += 2;
            continue;
        }
        const quint32 length = big_endian(b, at + 2, 2);
        if (length < 2)
            return std::nullopt;
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 9 > b.size())
                return std::nullopt;
            const quint32 width = big_endian(b, at + 7, 2);
            const quint32 height = big_endian(b, at + 5, 2);
            return orientation >= 5 && orientation <= 8 ? valid(height, width) : valid(width, height);
        }
        if (marker == 0xD9 || marker == 0xDA) // end of image, start of scan: no frame before it
            return std::nullopt;
        if (marker == 0xE1 && orientation == 1)
            orientation = exif_orientation(b, at + 4, std::min<qsizetype>(at + 2 + length, b.size()));
        at += 2 + length;
    }
    return std::nullopt;
}

// The file header (14 bytes), then the core header (16-bit sizes) or an
// info header (32-bit sizes, a negative height for a top-down picture).
std::optional<QSize> bmp_size(const QByteArray& b) {
    if (b.size() < 26)
        return std::nullopt;
    const quint32 header = little_endian(b, 14, 4);
    if (header == 12)
        return valid(little_endian(b, 18, 2), little_endian(b, 20, 2));
    const auto width = static_cast<qint32>(little_endian(b, 18, 4));
    const auto height = static_cast<qint32>(little_endian(b, 22, 4));
    return valid(width, height < 0 ? -static_cast<qint64>(height) : height);
}

} // namespace

std::optional<QSize> image_pixel_size(const QByteArray& bytes) {
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return png_size(bytes);
    if (bytes.startsWith("\xFF\xD8"))
        return jpeg_size(bytes);
    if (bytes.startsWith("BM"))
        return bmp_size(bytes);
    return std::nullopt;
}

} // namespace printing
