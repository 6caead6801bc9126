/*
 * Writes and deletes rows of tables named at run time, building the SQL from the keys of a Record.
 * Keys are checked against the table's real columns, then quoted into the statement, while values
 * are bound by position. The functions that take a Connection leave the commit to their caller, so
 * several can share one transaction; the write functions without one open a write connection and
 * commit as their last step, so an error on the way commits nothing.
 */
#include "database/save_pattern.h"

#include "core/error.h"
#include "database/connection.h"
#include "utils/clock.h"

#include <QSet>

#include <map>

namespace db {
namespace {

const QString kCreatedAt = QStringLiteral("created_at");
const QString kUpdatedAt = QStringLiteral("updated_at");

// Column names per database file and table. Reading pragma_table_info on
// every save would cost more than the save itself; a file upgraded while
// the process runs is caught by the re-read on an unknown key.
const QSet<QString>& columns_of(Connection& conn, const QString& table, bool reread) {
    static std::map<QString, QSet<QString>> cache;
    // The line break keeps path and table apart in the key, so that two different pairs do not run
    // together into the same text.
    const QString key = conn.path() + u'\n' + table;
    auto it = cache.find(key);
    if (it != cache.end() && !reread)
        return it->second;
    const QStringList names = conn.table_columns(table);
    // Raised before the cache is touched, so a table created later is found by the next call.
    if (names.isEmpty())
        throw Error(QStringLiteral("no such table: %1").arg(table));
    QSet<QString> set(names.begin(), names.end());
    // A re-read replaces the set inside its existing map entry, and a std::map does not move its
    // entries, so references returned earlier stay valid and show the new columns.
    if (it == cache.end())
        it = cache.emplace(key, std::move(set)).first;
    else
        it->second = std::move(set);
    return it->second;
}

// Raises on the first key that names no column, before anything runs.
const QSet<QString>& checked_columns(Connection& conn, const QString& table, const QStringList& keys) {
    const QSet<QString>* columns = &columns_of(conn, table, false);
    for (const QString& k : keys) {
        if (columns->contains(k))
            continue;
        // Only a key missing from the cached set costs a re-read. Later keys are then checked
        // against the fresh columns.
        columns = &columns_of(conn, table, true);
        if (!columns->contains(k))
            throw Error(QStringLiteral("table %1 has no column named %2").arg(table, k));
    }
    return *columns;
}

QString insert_sql(const QString& table, const QStringList& keys) {
    // SQL has no insert with an empty column list; this form fills the row from the column
    // defaults.
    if (keys.isEmpty())
        return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quote_identifier(table));
    QString cols;
    QString marks;
    for (int i = 0; i < keys.size(); ++i) {
        if (i) {
            cols += u',';
            marks += u',';
        }
        cols += quote_identifier(keys[i]);
        // Placeholders count from 1 in key order, the order in which values_of lists the values:
        // keys a and b give ("a","b") VALUES (?1,?2).
        marks += u'?' + QString::number(i + 1);
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(quote_identifier(table), cols, marks);
}

QString update_sql(const QString& table, const QStringList& keys) {
    // With nothing to set, "id = id" still reports whether the row exists.
    QString sets = keys.isEmpty() ? QStringLiteral("id = id") : QString();
    for (int i = 0; i < keys.size(); ++i) {
        if (i)
            sets += u',';
        sets += quote_identifier(keys[i]) + QStringLiteral(" = ?") + QString::number(i + 1);
    }
    // The identifier takes the number after the last key, so with two keys it is ?3; save_record
    // appends it to the values accordingly.
    return QStringLiteral("UPDATE %1 SET %2 WHERE id = ?%3")
        .arg(quote_identifier(table), sets, QString::number(keys.size() + 1));
}

void delete_children(Connection& conn, const QString& child_table, const QString& parent_column,
                     qint64 parent) {
    conn.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?1")
                     .arg(quote_identifier(child_table), quote_identifier(parent_column))
                     .toStdString(),
                 {parent});
}

// Keeps the field order of the record, which Record::keys shares, so the value at position i
// belongs to placeholder i + 1.
Params values_of(const Record& data) {
    Params out;
    out.reserve(data.size());
    for (const auto& field : data)
        out.push_back(field.second);
    return out;
}

} // namespace

QString quote_identifier(const QString& name) {
    QString quoted = name;
    // A quote inside the name is doubled, as SQL asks: a"b becomes "a""b".
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

qint64 save_record(Connection& conn, const QString& table, const Record& data, std::optional<qint64> id) {
    Record row = data;
    // Checks the caller's keys before any stamp is added. The stamps need no check, being set only
    // when their column is in this set.
    const QSet<QString>& columns = checked_columns(conn, table, row.keys());
    const QString stamp = utils::now_iso();
    if (columns.contains(kUpdatedAt))
        row.set(kUpdatedAt, stamp);
    if (id) {
        // A created_at given by the caller is dropped on update, so a record read, edited and
        // saved whole keeps its creation time.
        row.remove(kCreatedAt);
        Params params = values_of(row);
        params.push_back(*id);
        // SQLite counts the rows matched, even when the new values equal the old ones, so zero
        // means that no row has this identifier.
        if (conn.execute(update_sql(table, row.keys()).toStdString(), params) == 0)
            throw StaleRecord(table, *id);
        return *id;
    }
    // On insertion both times hold the same stamp, replacing whatever the caller gave for them.
    if (columns.contains(kCreatedAt))
        row.set(kCreatedAt, stamp);
    conn.execute(insert_sql(table, row.keys()).toStdString(), values_of(row));
    return conn.last_insert_id();
}

qint64 save_record(const QString& table, const Record& data, std::optional<qint64> id) {
    Connection conn(Access::Write);
    const qint64 saved = save_record(conn, table, data, id);
    conn.commit();
    return saved;
}

qint64 save_with_children(const QString& table, const Record& data, std::optional<qint64> id,
                          const QString& child_table, const QString& parent_column, const Records& children) {
    Connection conn(Access::Write);
    // Comes first: it gives the new parent's identifier to the lines, and raises StaleRecord for a
    // vanished parent before any line is touched.
    const qint64 parent = save_record(conn, table, data, id);
    if (id)
        delete_children(conn, child_table, parent_column, parent);
    // Lines of one list usually share their keys: one statement serves them.
    std::optional<Statement> st;
    // The keys the prepared statement was built for.
    QStringList st_keys;
    for (std::size_t i = 0; i < children.size(); ++i) {
        Record row = children[i];
        row.set(parent_column, parent);
        row.set(QStringLiteral("sort_order"), static_cast<qint64>(i));
        const QStringList keys = row.keys();
        // The comparison includes the order of the keys, since values are bound by position: the
        // same keys in another order need a new statement.
        if (!st || keys != st_keys) {
            checked_columns(conn, child_table, keys);
            st.reset();
            st.emplace(conn.prepare(insert_sql(child_table, keys).toStdString()));
            st_keys = keys;
        }
        st->bind(values_of(row)).run();
    }
    conn.commit();
    return parent;
}

void replace_act_prices(const QString& child_table, const QString& parent_column, const QString& price_column,
                        qint64 parent_id, const ActPrices& pairs) {
    Connection conn(Access::Write);
    replace_act_prices(conn, child_table, parent_column, price_column, parent_id, pairs);
    conn.commit();
}

void replace_act_prices(Connection& conn, const QString& child_table, const QString& parent_column,
                        const QString& price_column, qint64 parent_id, const ActPrices& pairs) {
    // The old prices go first, so an empty list of pairs leaves the parent without any.
    delete_children(conn, child_table, parent_column, parent_id);
    Statement st = conn.prepare(QStringLiteral("INSERT INTO %1 (%2, act_id, %3) VALUES (?1, ?2, ?3)")
                                    .arg(quote_identifier(child_table), quote_identifier(parent_column),
                                         quote_identifier(price_column))
                                    .toStdString());
    for (const auto& [act_id, price] : pairs)
        st.bind({parent_id, act_id, price}).run();
}

void delete_with_children(const QString& table, qint64 id, const QString& child_table,
                          const QString& parent_column) {
    Connection conn(Access::Write);
    // Children go before their parent, which an enforced foreign key without cascade would
    // otherwise keep from being deleted.
    delete_children(conn, child_table, parent_column, id);
    conn.execute(QStringLiteral("DELETE FROM %1 WHERE id = ?1").arg(quote_identifier(table)).toStdString(),
                 {id});
    conn.commit();
}

std::optional<Record> get_record(const QString& table, qint64 id) {
    Connection conn(Access::Read);
    return conn.query_one(
        QStringLiteral("SELECT * FROM %1 WHERE id = ?1").arg(quote_identifier(table)).toStdString(), {id});
}

bool record_exists(const QString& table, qint64 id) {
    Connection conn(Access::Read);
    return conn
        .query_one(
            QStringLiteral("SELECT 1 FROM %1 WHERE id = ?1").arg(quote_identifier(table)).toStdString(), {id})
        .has_value();
}

// An identifier that matches no row is not reported: the deletion then simply removes nothing.
void delete_record(const QString& table, qint64 id) {
    Connection conn(Access::Write);
    conn.execute(QStringLiteral("DELETE FROM %1 WHERE id = ?1").arg(quote_identifier(table)).toStdString(),
                 {id});
    conn.commit();
}

} // namespace db
