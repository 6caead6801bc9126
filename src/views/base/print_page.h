#pragma once

#include "printing/page_style.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The one path of the printed pages: the page is written to a temporary
// file that only its owner may read, handed to the system's default
// program for HTML files (which prints it as it opens), and deleted a
// minute later. The pages hold health data, so every page still waiting
// for its deletion also goes when the window that printed it closes (for a
// page printed from a dialog, the window the dialog stands over).

// File name prefixes of the three pages.
inline const QString PRESCRIPTION_PAGE_PREFIX = QStringLiteral("calvenor_ord_");
inline const QString DOCUMENT_PAGE_PREFIX = QStringLiteral("calvenor_doc_");
inline const QString INVOICE_PAGE_PREFIX = QStringLiteral("calvenor_facture_");

inline constexpr int PAGE_DELETION_DELAY_MS = 60000;

// Runs deletion once delay_ms have passed on owner's event loop, unless
// owner is gone by then.
using PageDeletionTimer = std::function<void(QObject* owner, int delay_ms, std::function<void()> deletion)>;
// Installs the timer used from now on; an empty function restores the
// event loop's single-shot timer.
void set_page_deletion_timer(PageDeletionTimer timer);

// Writes html (UTF-8, no byte-order mark) to "<temp>/<prefix>XXXXXX.html",
// opens it and schedules its deletion; returns the file's path. A failure
// shows "Erreur impression" with its text over parent and returns an empty
// text; the file is then removed, since nothing will read it.
QString print_page(QWidget* parent, const QString& prefix, const QString& html);

// The stationery image a page lays itself over, read from path for the
// page builders: nothing when the path is empty or the file is missing or
// unreadable (the page then prints without it, and nothing is shown).
printing::Stationery read_stationery(const QString& path);

// Removes the printed page when it exists; a failure is ignored.
void remove_printed_page(const QString& path);

// The pages printed from widget's window (the window behind it, for a
// dialog) that wait for their deletion.
QStringList pending_printed_pages(const QWidget* widget);
