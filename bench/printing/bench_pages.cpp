/*
 * Times the building of two printed pages as strings, with no printer or database involved. Inputs
 * are made once before each timed loop, so only the page builders are measured. The document
 * benchmark also checks the size of its last page, so that a page built without its image is
 * reported as an error, not as a fast result.
 */
#include "printing/document_page.h"
#include "printing/invoice_page.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

// Building the document page over a 2 MB stationery image (embedded as
// Base64 at every print), and the invoice page.

namespace {

// The fixed seed gives the same bytes at every run, so timings stay comparable. The array starts
// uninitialized, and the loop must fill it to the end.
QByteArray stationery_bytes() {
    QByteArray bytes(2 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator rng(15);
    for (auto& b : bytes)
        b = static_cast<char>(rng.bounded(256));
    return bytes;
}

// Whole lines are added until the size reaches 2048: 27 lines of 77 characters, 2079 in all.
QString two_kb_text() {
    QString text;
    while (text.size() < 2048)
        text +=
            QStringLiteral("Je soussigne, Docteur Darer, certifie avoir examine ce jour le patient & co.\n");
    return text;
}

void BM_document_page_with_stationery(benchmark::State& state) {
    const printing::Settings settings = {
        {QStringLiteral("document_template_path"), QStringLiteral("/modeles/papier.jpg")},
        {QStringLiteral("document_preprinted"), QStringLiteral("0")}};
    const printing::Stationery stationery = stationery_bytes();
    const QString content = two_kb_text();
    // Outlives the loop, since each page is destroyed with its iteration.
    qsizetype size = 0;
    for (auto _ : state) {
        const QString html =
            printing::document_page(settings, QStringLiteral("Certificat medical"), content, stationery);
        size = html.size();
        benchmark::DoNotOptimize(html);
    }
    state.counters["page_chars"] = static_cast<double>(size);
    // Base64 turns the 2,097,152 bytes into 2,796,204 characters, well above this bound, while the
    // text alone stays far below it.
    if (size < 2 * 1024 * 1024)
        state.SkipWithError("the stationery image is not in the page");
}
BENCHMARK(BM_document_page_with_stationery)->Unit(benchmark::kMillisecond);

void BM_invoice_page(benchmark::State& state) {
    printing::InvoicePageInput in;
    in.settings = {{QStringLiteral("cabinet_name"), QStringLiteral("Cabinet Medical")},
                   {QStringLiteral("cabinet_city"), QStringLiteral("Blida")},
                   {QStringLiteral("cabinet_wilaya"), QStringLiteral("09 - Blida")}};
    // The amounts agree: 1500 + 500 = 2000.
    in.invoice = {{QStringLiteral("invoice_date"), QStringLiteral("2025-03-05")},
                  {QStringLiteral("base_amount"), 1500.0},
                  {QStringLiteral("surcharge"), 500.0},
                  {QStringLiteral("total_amount"), 2000.0},
                  {QStringLiteral("patient_share"), 300.0}};
    in.invoice_number = QStringLiteral("F202500001");
    in.patient = {{QStringLiteral("last_name"), QStringLiteral("Duvizu")},
                  {QStringLiteral("first_name"), QStringLiteral("Amel")}};
    for (auto _ : state)
        benchmark::DoNotOptimize(printing::invoice_page(in));
}
BENCHMARK(BM_invoice_page)->Unit(benchmark::kMicrosecond);

} // namespace
