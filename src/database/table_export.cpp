/*
 * Exports a fixed list of tables to CSV, one file per table with rows. Each table is read whole
 * into memory, header and rows together, before its file is written. One read connection serves
 * the entire loop.
 */
#include "database/table_export.h"

#include "core/error.h"
#include "database/connection.h"
#include "utils/csv.h"

#include <QDir>

#include <vector>

namespace db {
namespace {

// Cells match the header by position, so both must keep the same column order.
struct TableRows {
    QStringList header;
    std::vector<Params> rows;
};

TableRows read_table(Connection& conn, const QString& table) {
    TableRows result;
    result.header = conn.table_columns(table);
    QStringList quoted;
    // Doubling inner quotes keeps any column name a single identifier: a"b becomes "a""b".
    for (const QString& column : result.header)
        quoted << u'"' + QString(column).replace(u'"', QStringLiteral("\"\"")) + u'"';
    // The two-argument arg() fills both places in one pass, so a "%2" inside a column name stays
    // as it is. The table name is not escaped and must contain no quote.
    Statement st = conn.prepare(
        QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid").arg(quoted.join(u','), table).toStdString());
    const int columns = static_cast<int>(result.header.size());
    while (st.step()) {
        Params row;
        row.reserve(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c)
            row.push_back(st.column(c));
        result.rows.push_back(std::move(row));
    }
    return result;
}

} // namespace

const QStringList& exported_tables() {
    static const QStringList tables = {
        QStringLiteral("patients"),      QStringLiteral("appointments"), QStringLiteral("consultations"),
        QStringLiteral("prescriptions"), QStringLiteral("invoices"),     QStringLiteral("medications"),
        QStringLiteral("medical_acts"),
    };
    return tables;
}

int export_tables_csv(const QString& folder, const std::function<void(int, int)>& progress) {
    const QDir dir(folder);
    if (!dir.exists())
        throw Error(QStringLiteral("Le dossier %1 n'existe pas.").arg(QDir::toNativeSeparators(folder)));
    const QStringList& tables = exported_tables();
    Connection conn(Access::Read);
    int written = 0;
    for (int i = 0; i < tables.size(); ++i) {
        const TableRows table = read_table(conn, tables[i]);
        if (!table.rows.empty()) {
            utils::write_file(dir.filePath(tables[i] + QStringLiteral(".csv")),
                              utils::csv_document(table.header, table.rows));
            ++written;
        }
        // Empty tables advance progress too, so seven tables end at (7, 7) whatever the returned
        // count.
        if (progress)
            progress(i + 1, static_cast<int>(tables.size()));
    }
    return written;
}

} // namespace db
