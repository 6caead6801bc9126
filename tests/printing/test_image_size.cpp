/*
 * Checks image_pixel_size, which takes raw file bytes and returns the size in pixels of a PNG,
 * JPEG or BMP, or nothing when it cannot tell. The JPEG and BMP inputs are put together byte by
 * byte: small functions encode the numbers, jpeg lays out the segments, and exif makes a segment
 * that jpeg_with slips in. A single table then runs the good, turned, cut and broken headers
 * through the same comparison.
 */
#include "printing/image_size.h"
#include "support/pdf_render.h"

#include <QtEndian>

namespace {

// JPEG stores its segment lengths and sizes high byte first. The cast keeps the low 16 bits only.
QByteArray be16(int v) {
    QByteArray out(2, '\0');
    qToBigEndian<quint16>(static_cast<quint16>(v), out.data());
    return out;
}

// Signed, because a BMP stored from the top row down has a negative height.
QByteArray le32(qint32 v) {
    QByteArray out(4, '\0');
    qToLittleEndian<qint32>(v, out.data());
    return out;
}

QByteArray le16(int v) {
    QByteArray out(2, '\0');
    qToLittleEndian<quint16>(static_cast<quint16>(v), out.data());
    return out;
}

// SOI, a JFIF APP0 segment, a Huffman table, then the frame header.
QByteArray jpeg(quint8 frame_marker, int width, int height) {
    // The length is given each time because a literal holding NUL bytes would otherwise be cut at
    // the first one.
    QByteArray b("\xFF\xD8", 2);
    // A segment's length counts its own two bytes but not the marker: 16 is 2 plus 14 bytes of
    // data.
    b += QByteArray("\xFF\xE0", 2) + be16(16) + QByteArray("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14);
    // The Huffman marker C4 lies among the frame markers C0 to CF without being one, so a reader
    // that takes the whole range as frames would read a wrong size here.
    b += QByteArray("\xFF\xC4", 2) + be16(5) + QByteArray("\0\0\0", 3);
    b += QByteArray("\xFF\xFF", 2); // a fill byte before the marker
    // The length 17 is 2 for itself, 1 for the sample precision, 2 each for height and width, and
    // 10 filler bytes in place of the component list. Height comes before width.
    b += QByteArray(1, '\xFF') + QByteArray(1, static_cast<char>(frame_marker)) + be16(17) +
         QByteArray(1, 8) + be16(height) + be16(width) + QByteArray(10, '\x01');
    return b;
}

// An Exif APP1 segment whose first directory, at directory_offset in the
// TIFF data, claims `entries` entries and holds one: tag (0x0112 is the
// orientation) with that SHORT value; in Motorola ("MM") or Intel ("II")
// byte order.
QByteArray exif(int value, bool motorola = true, int tag = 0x0112, quint32 directory_offset = 8,
                int entries = 1) {
    const auto u16 = [motorola](int v) { return motorola ? be16(v) : le16(v); };
    const auto u32 = [motorola](quint32 v) {
        QByteArray out(4, '\0');
        if (motorola)
            qToBigEndian<quint32>(v, out.data());
        else
            qToLittleEndian<quint32>(v, out.data());
        return out;
    };
    // The directory always sits right after the 8-byte header and holds one 12-byte entry,
    // whatever directory_offset and entries claim. This lets a test make the header lie: offset
    // 4096 points past the segment, and 40 entries would need 480 bytes. A SHORT fills the first
    // half of the 4-byte value field, hence the zero after it.
    const QByteArray tiff = QByteArray(motorola ? "MM" : "II", 2) + u16(42) + u32(directory_offset) +
                            u16(entries) + u16(tag) + u16(3) + u32(1) + u16(value) + u16(0) + u32(0);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    return QByteArray("\xFF\xE1", 2) + be16(static_cast<int>(payload.size()) + 2) + payload;
}

// A baseline JPEG of that stored size with a segment inserted after SOI.
QByteArray jpeg_with(const QByteArray& segment, int width, int height) {
    const QByteArray plain = jpeg(0xC0, width, height);
    // The first two bytes are SOI, which must stay in front, so the new segment goes between it
    // and the APP0 segment.
    return plain.left(2) + segment + plain.mid(2);
}

QByteArray bmp_info(qint32 width, qint32 height) {
    // The file header takes 14 bytes. The info header gives its own size, 40, of which the last 28
    // bytes are left at zero.
    return QByteArray("BM", 2) + QByteArray(12, '\0') + le32(40) + le32(width) + le32(height) +
           QByteArray(28, '\0');
}

TEST(ImageSize, ReadsTheHeadersOfThreeFormats) {
    struct Case {
        const char* what;
        QByteArray bytes;
        // Empty when no size may be reported, which differs from a size of zero.
        std::optional<QSize> size;
    };
    // The cuts are chosen by offset. Twenty bytes of PNG end just after the width, before the
    // height. Thirty bytes of JPEG end on the 0xFF that opens the frame marker. A segment length
    // of 1 is broken because the length counts its own two bytes. Replacing two bytes at offset 10
    // of the Exif segment hits the byte order mark, after 2 bytes of marker, 2 of length and 6 of
    // "Exif" with its NULs.
    const std::vector<Case> cases = {
        {"png 96 dpi A4", pdf::blank_png(794, 1123), QSize(794, 1123)},
        {"png 300 dpi A4", pdf::blank_png(2480, 3508), QSize(2480, 3508)},
        {"jpeg baseline", jpeg(0xC0, 2480, 3508), QSize(2480, 3508)},
        {"jpeg progressive", jpeg(0xC2, 1748, 2480), QSize(1748, 2480)},
        {"bmp", bmp_info(794, 1123), QSize(794, 1123)},
        {"bmp top-down", bmp_info(794, -1123), QSize(794, 1123)},
        {"bmp core header",
         QByteArray("BM", 2) + QByteArray(12, '\0') + le32(12) + le16(640) + le16(480) + QByteArray(4, '\0'),
         QSize(640, 480)},
        {"gif", QByteArray("GIF89a\x10\0\x10\0", 10), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
        {"truncated png", pdf::blank_png(794, 1123).left(20), std::nullopt},
        {"png without IHDR", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(16, 'x'), std::nullopt},
        {"png of width 0", pdf::blank_png(0, 10), std::nullopt},
        {"jpeg cut before its frame", jpeg(0xC0, 10, 10).left(30), std::nullopt},
        {"jpeg scan before any frame", QByteArray("\xFF\xD8\xFF\xDA\x00\x08", 6) + QByteArray(8, '\0'),
         std::nullopt},
        {"jpeg with a broken length", QByteArray("\xFF\xD8\xFF\xE0\x00\x01", 6), std::nullopt},
        {"bmp too short", QByteArray("BM", 2) + QByteArray(10, '\0'), std::nullopt},
        // A phone photo stored sideways and shown upright: a quarter turn
        // (orientations 5 to 8) exchanges width and height.
        {"jpeg turned a quarter (6)", jpeg_with(exif(6), 3508, 2480), QSize(2480, 3508)},
        {"jpeg turned a quarter (8), Intel order", jpeg_with(exif(8, false), 3508, 2480), QSize(2480, 3508)},
        {"jpeg mirrored and turned (5)", jpeg_with(exif(5), 1123, 794), QSize(794, 1123)},
        {"jpeg upside down (3)", jpeg_with(exif(3), 2480, 3508), QSize(2480, 3508)},
        {"jpeg upright (1)", jpeg_with(exif(1), 2480, 3508), QSize(2480, 3508)},
        // A tag that cannot be read leaves the stored size.
        {"jpeg whose Exif directory lies past its segment",
         jpeg_with(exif(6, true, 0x0112, 4096), 3508, 2480), QSize(3508, 2480)},
        {"jpeg whose Exif entries run past their segment",
         jpeg_with(exif(6, true, 0x010F, 8, 40), 3508, 2480), QSize(3508, 2480)},
        {"jpeg whose Exif is neither Intel nor Motorola", jpeg_with(exif(6).replace(10, 2, "XX"), 3508, 2480),
         QSize(3508, 2480)},
        {"jpeg with an XMP segment",
         jpeg_with(QByteArray("\xFF\xE1", 2) + be16(12) + QByteArray("http://ns\0", 10), 3508, 2480),
         QSize(3508, 2480)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printing::image_pixel_size(c.bytes), c.size) << c.what;
}

} // namespace
