#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// The stationery images of the printed pages live in the data folder's
// "templates" folder, which stays under the home folder also when the
// database is a shared file.
namespace stationery {

// The most pixels a stationery image may hold: the field placement editor
// decodes it whole before scaling it down. An A4 page scanned at 600 dpi
// holds 35 million.
inline constexpr qint64 MAX_PIXELS = 50'000'000;

// The "templates" folder of the data folder.
QString templates_dir();

// The result of copying a chosen image: the copy's full path, or the
// French reason why there is none.
struct Copy {
    QString path;
    QString error;
};

// Copies source into the templates folder (created when missing) under
// prefix + its file name, or a free variant of it ("scan_2.png") when that
// name is taken: an image already there is never replaced. A picture that
// does not decode, or holds more than MAX_PIXELS, is refused. A picture
// whose orientation tag turns it (a phone photo) is stored upright, without
// the tag, so that the editor, the page and its size reader see one and the
// same picture; any other is copied byte for byte. The copy keeps the
// source's times and must load as an image; one that does not is removed
// again.
Copy copy_image(const QString& source, const QString& prefix = QString());

// What the header of the file says about it as a stationery image.
enum class Fault {
    None,
    NotAnImage, // not a PNG, JPEG or BMP picture the program can read
    TooLarge,   // more than MAX_PIXELS
};
struct Check {
    Fault fault = Fault::None;
    QSize size; // the stored pixel size, when the header gives one
};
Check check_image(const QString& path);

// The refusal of a picture of that size, larger than MAX_PIXELS.
QString too_large_text(QSize size);

// The picture as the editor shows it and the page prints it: upright, its
// orientation tag applied. A null image when it does not decode.
QImage read_upright(const QString& path);

} // namespace stationery
