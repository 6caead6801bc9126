/*
 * Opens web addresses and local files through one opener shared by the whole process, with
 * QDesktopServices as the fallback while none is installed.
 */
#include "views/base/desktop.h"

#include <QDesktopServices>

namespace desktop {
namespace {
Opener& installed() {
    static Opener opener;
    return opener;
}
} // namespace

void set_opener(Opener opener) {
    installed() = std::move(opener);
}

bool open_url(const QUrl& url) {
    const Opener opener = installed();
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

bool open_file(const QString& path) {
    return open_url(QUrl::fromLocalFile(path));
}

} // namespace desktop
