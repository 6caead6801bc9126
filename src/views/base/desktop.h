#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Hands files and web pages to the operating system (default program,
// browser) through one replaceable opener, so tests record instead.
namespace desktop {

using Opener = std::function<bool(const QUrl&)>;

// Installs the opener; an empty function restores QDesktopServices.
void set_opener(Opener opener);

// False when the system found nothing to open it with. Neither waits for
// the program it starts.
bool open_url(const QUrl& url);
bool open_file(const QString& path);

} // namespace desktop
