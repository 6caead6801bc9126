#pragma once

#include "printing/page_style.h"

#include <QString>

namespace printing {

// The printed medical document: its title and text at the distances of the
// document layout settings, optionally over the stationery image. Raises
// PrintError when a size or distance setting is not a number.
QString document_page(const Settings& settings, const QString& title, const QString& content);

} // namespace printing
