#pragma once

#include "printing/page_style.h"

#include <QString>

namespace printing {

// The stationery image the page shows, as the settings name it: none on
// paper that already carries it.
QString document_stationery_path(const Settings& settings);

// The printed medical document: its title and text at the distances of the
// document layout settings, optionally over the stationery image (read
// from document_stationery_path). Raises PrintError when a size or
// distance setting is not a number.
QString document_page(const Settings& settings, const QString& title, const QString& content,
                      const Stationery& stationery);

} // namespace printing
