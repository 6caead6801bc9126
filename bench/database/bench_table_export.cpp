#include "database/database.h"
#include "database/table_export.h"
#include "support/practice_fixture.h"
#include "utils/csv.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// The CSV export of the seven tables of the large practice beside its
// floor: the same rows, read beforehand, written by the CSV writer alone.
namespace {

void BM_export_tables_csv(benchmark::State& state) {
    bench::use_practice_home();
    QTemporaryDir out;
    for (auto _ : state)
        benchmark::DoNotOptimize(db::export_tables_csv(out.path()));
}
BENCHMARK(BM_export_tables_csv)->Unit(benchmark::kMillisecond)->Iterations(3);

// The writing alone: the rows read beforehand, the CSV documents made and
// written, the part of the export that the reads do not explain.
void BM_export_tables_csv_writing(benchmark::State& state) {
    bench::use_practice_home();
    struct Table {
        QString name;
        QStringList header;
        std::vector<db::Params> rows;
    };
    std::vector<Table> tables;
    {
        db::Connection conn(db::Access::Read);
        for (const QString& name : db::exported_tables()) {
            Table table{name, conn.table_columns(name), {}};
            db::Statement st = conn.prepare(QStringLiteral("SELECT * FROM %1").arg(name).toStdString());
            while (st.step()) {
                db::Params row;
                for (int c = 0; c < st.column_count(); ++c)
                    row.push_back(st.column(c));
                table.rows.push_back(std::move(row));
            }
            tables.push_back(std::move(table));
        }
    }
    QTemporaryDir out;
    for (auto _ : state)
        for (const Table& table : tables)
            utils::write_file(QDir(out.path()).filePath(table.name + QStringLiteral(".csv")),
                              utils::csv_document(table.header, table.rows));
}
BENCHMARK(BM_export_tables_csv_writing)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
