#pragma once

#include <QString>

// The stationery images of the printed pages live in the data folder's
// "templates" folder, which stays under the home folder also when the
// database is a shared file.
namespace stationery {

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
// name is taken: an image already there is never replaced. The copy keeps
// the source's times and must load as an image; one that does not is
// removed again.
Copy copy_image(const QString& source, const QString& prefix = QString());

// Whether the file loads as an image (PNG, JPEG, BMP...).
bool loads_as_image(const QString& path);

} // namespace stationery
