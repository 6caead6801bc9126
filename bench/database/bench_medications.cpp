#include "database/database.h"
#include "support/practice_fixture.h"
#include "support/xlsx_fixture.h"
#include "utils/xlsx_reader.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// As many medications as the practice's catalogue holds at the run's size.
int catalogue_size() {
    return bench::practice_size(bench::bench_scale()).medications;
}

// Deterministic names built from syllables, so that a typed prefix
// matches a realistic share of the catalogue.
QString medication_name(int i) {
    static const char* const heads[] = {"Amo",  "Cef", "Para", "Ibu",  "Levo", "Meto", "Dicl", "Pred",
                                        "Salb", "Flu", "Omep", "Ator", "Losa", "Glic", "Tram", "Keto"};
    static const char* const tails[] = {"xil", "tril", "zole", "profene", "pam", "line", "statine", "sartan"};
    return QStringLiteral("%1%2 %3").arg(heads[i % 16], tails[(i / 16) % 8]).arg(i);
}
const char* medication_form(int i) {
    static const char* const forms[] = {"Comprime", "Gelule", "Sirop", "Solution injectable", "Creme"};
    return forms[i % 5];
}
QString medication_dosage(int i) {
    return QStringLiteral("%1mg").arg(50 * (1 + i % 20));
}

// A database in a temporary home, with an empty catalogue.
class Store {
public:
    Store() {
        db::set_home_root(m_home.path());
        db::set_medication_seed_dirs({m_home.path()});
        db::init_database();
        db::clear_medications();
    }
    ~Store() {
        db::set_home_root(m_previous_root);
        db::set_medication_seed_dirs({});
    }
    QString path(const QString& name) const { return QDir(m_home.path()).filePath(name); }

private:
    const QString m_previous_root = db::home_root();
    QTemporaryDir m_home;
};

void fill_catalogue() {
    db::Connection conn;
    db::Statement insert = conn.prepare("INSERT INTO medications (name, generic_name, form, dosages, "
                                        "conditionnement) VALUES (?1, ?2, ?3, ?4, ?5)");
    for (int i = 0; i < catalogue_size(); ++i)
        insert
            .bind({medication_name(i), medication_name(i + 7).section(' ', 0, 0), medication_form(i),
                   medication_dosage(i), "Boite de 30"})
            .run();
    conn.commit();
}

QString write_workbook(const Store& store) {
    fixture::Rows rows = {{"DCI", "NOM DE MARQUE", "FORME", "DOSAGE", "CONDITIONNEMENT"}};
    for (int i = 0; i < catalogue_size(); ++i)
        rows.push_back({medication_name(i + 7).section(' ', 0, 0), medication_name(i), medication_form(i),
                        medication_dosage(i), "Boite de 30"});
    const QString path = store.path("nomenclature.xlsx");
    fixture::write_xlsx(path, rows);
    return path;
}

// state.range(0): 0 for the empty text, 1 for three typed letters.
const char* search_text(const benchmark::State& state) {
    return state.range(0) ? "amo" : "";
}

void BM_search_medications(benchmark::State& state) {
    Store store;
    fill_catalogue();
    const QString text = QString::fromLatin1(search_text(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(db::search_medications(text));
}
BENCHMARK(BM_search_medications)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The floor: the same SQL, prepared once on a connection kept open.
void BM_search_medications_floor(benchmark::State& state) {
    Store store;
    fill_catalogue();
    const QString text = QString::fromLatin1(search_text(state));
    db::Connection conn(db::Access::Read);
    db::Statement first = conn.prepare("SELECT * FROM medications ORDER BY name LIMIT ?1");
    db::Statement matching =
        conn.prepare("SELECT * FROM medications "
                     "WHERE instr(fold(name), fold(?1)) > 0 OR instr(fold(generic_name), fold(?1)) > 0 "
                     "OR instr(fold(form), fold(?1)) > 0 "
                     "ORDER BY name LIMIT ?2");
    for (auto _ : state) {
        db::Statement& s = text.isEmpty() ? first.bind({30}) : matching.bind({text, 30});
        int rows = 0;
        while (s.step())
            ++rows;
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_search_medications_floor)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// state.range(0): 0 into an empty catalogue, every row inserted; 1 over
// the same rows, every row matched and updated.
void BM_import_medications_from_xlsx(benchmark::State& state) {
    Store store;
    const QString workbook = write_workbook(store);
    const bool update = state.range(0) != 0;
    db::import_medications_from_xlsx(workbook);
    for (auto _ : state) {
        if (!update) {
            state.PauseTiming();
            db::clear_medications();
            state.ResumeTiming();
        }
        const auto result = db::import_medications_from_xlsx(workbook);
        if ((update ? result.updated : result.inserted) != catalogue_size())
            state.SkipWithError("rows were lost or not matched");
    }
}
BENCHMARK(BM_import_medications_from_xlsx)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The workbook read alone, the part of the import that no statement does.
void BM_xlsx_parse(benchmark::State& state) {
    Store store;
    const QString workbook = write_workbook(store);
    for (auto _ : state) {
        utils::XlsxReader reader(workbook);
        utils::XlsxRow row;
        int rows = 0;
        while (reader.next_row(row))
            ++rows;
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_xlsx_parse)->Unit(benchmark::kMillisecond);

// The floor of the import into an empty catalogue: the parse, then the
// rows inserted by one prepared statement in one transaction, with no
// header search or lookup.
void BM_import_medications_from_xlsx_floor(benchmark::State& state) {
    Store store;
    const QString workbook = write_workbook(store);
    for (auto _ : state) {
        state.PauseTiming();
        db::clear_medications();
        state.ResumeTiming();
        utils::XlsxReader reader(workbook);
        utils::XlsxRow row;
        reader.next_row(row);
        db::Connection conn;
        db::Statement insert =
            conn.prepare("INSERT INTO medications (name, generic_name, category, form, dosages, "
                         "conditionnement) VALUES (?1, ?2, '', ?3, ?4, ?5)");
        while (reader.next_row(row))
            insert
                .bind({row.cell(1).text, row.cell(0).text, row.cell(2).text, row.cell(3).text,
                       row.cell(4).text})
                .run();
        conn.commit();
    }
}
BENCHMARK(BM_import_medications_from_xlsx_floor)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
