#pragma once

#include "core/record.h"
#include "printing/page_style.h"

#include <QString>

namespace printing {

struct InvoicePageInput {
    // The practice's settings (name, address, phone, tax numbers, town).
    Settings settings;
    // The invoice as the form saved it.
    db::Record invoice;
    QString invoice_number;
    // Empty when the patient is missing.
    db::Record patient;
    QString doctor_name;
};

// The practice's town line: "Blida, wilaya de Blida", "Blida",
// "Wilaya de Blida", or empty.
QString practice_town_line(const QString& city, const QString& wilaya);

// The printed invoice, a fixed layout headed by the practice's identity.
QString invoice_page(const InvoicePageInput& input);

} // namespace printing
