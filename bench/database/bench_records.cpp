// Record operations on the large practice, each beside its floor: the same
// SQL on one connection kept open, with statements prepared once, reading
// every column of every row. The difference is what a call costs on top
// of the engine: its connection use, the statement's preparation and the
// record maps.
#include "support/practice_fixture.h"

#include "database/database.h"
#include "database/search_floors.h"
#include "utils/clock.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A connection as the data store opens one, kept for the whole benchmark.
class FloorConnection {
public:
    // On the practice that the reading benchmarks share.
    FloorConnection() {
        // The order matters: open() asks the data store for its path, so the shared practice has
        // to be in place before it.
        bench::use_practice_home();
        open();
    }
    // On a writing benchmark's own copy, where the data store points.
    explicit FloorConnection(const bench::FreshPractice&) { open(); }
    // The statements are finalized before the connection closes. sqlite3_close_v2 would otherwise
    // leave the connection half alive, with its file still held, until the last statement was
    // gone.
    ~FloorConnection() {
        for (auto* st : m_statements)
            sqlite3_finalize(st);
        sqlite3_close_v2(m_db);
    }
    // A copy would hold the same raw pointers and finalize and close them a second time.
    FloorConnection(const FloorConnection&) = delete;
    FloorConnection& operator=(const FloorConnection&) = delete;

    // Compiles sql once for the whole benchmark. The statement stays owned by this object, so
    // callers must neither finalize it nor use it after the connection is gone. SQL that does not
    // compile throws db::Error with the engine's message, and nothing is added to the list.
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
            throw db::Error(QString::fromUtf8(sqlite3_errmsg(m_db)));
        m_statements.push_back(st);
        return st;
    }

private:
    void open() {
        const QByteArray path = db::get_db_path().toUtf8();
        // There is no create flag: the file has to exist already, and a wrong path does not leave
        // an empty database behind.
        sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(m_db, 5000);
        // Registered before any statement is prepared, because SQL that names fold(), as the
        // homonym lookup does, cannot be compiled on a connection that lacks the function.
        db::register_fold_function(m_db);
        // Foreign keys are a setting of each connection and must be switched on here for the
        // floor's inserts to pay for their checks. The map size is 256 MiB (256 * 1024 * 1024 =
        // 268435456).
        sqlite3_exec(m_db,
                     "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; PRAGMA mmap_size = 268435456",
                     nullptr, nullptr, nullptr);
    }

    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_statements;
};

// SQLITE_STATIC makes SQLite keep the pointer without copying the text, so text must stay
// unchanged until the statement has run or is bound again. String literals and the constant tables
// here meet that; a temporary buffer would not. Parameters count from 1.
void bind_text(sqlite3_stmt* st, int i, const char* text) {
    sqlite3_bind_text(st, i, text, -1, SQLITE_STATIC);
}

// Steps through every row reading each column; returns the row count.
int drain(sqlite3_stmt* st) {
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (int i = 0, n = sqlite3_column_count(st); i < n; ++i) {
            // Each value is read as the type it is stored in, so no conversion is added to the
            // figure. For text, the bytes call comes after the text call, so that it gives the
            // length of the UTF-8 form just produced. NULLs and blobs are counted with their row
            // but not read.
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER:
                benchmark::DoNotOptimize(sqlite3_column_int64(st, i));
                break;
            case SQLITE_FLOAT:
                benchmark::DoNotOptimize(sqlite3_column_double(st, i));
                break;
            case SQLITE_TEXT:
                benchmark::DoNotOptimize(sqlite3_column_text(st, i));
                benchmark::DoNotOptimize(sqlite3_column_bytes(st, i));
                break;
            default:
                break;
            }
        }
    }
    // A reset rewinds the statement and keeps its bindings, so a caller can bind once and drain it
    // on every pass.
    sqlite3_reset(st);
    return rows;
}

// Runs a statement that must return no row, such as an INSERT, BEGIN or COMMIT. Any other outcome
// throws db::Error with the message of the statement's own connection. The reset leaves it ready
// to be bound and run on the next pass.
void step_done(sqlite3_stmt* st) {
    if (sqlite3_step(st) != SQLITE_DONE)
        throw db::Error(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(st))));
    sqlite3_reset(st);
}

// --- The fixed cost of a connection use -------------------------------------

void BM_connection_use_read(benchmark::State& state) {
    bench::use_practice_home();
    for (auto _ : state) {
        // Built and destroyed within the pass, so both ends of a connection's life are in the
        // figure.
        db::Connection conn(db::Access::Read);
        benchmark::DoNotOptimize(conn.handle());
    }
}
BENCHMARK(BM_connection_use_read)->Unit(benchmark::kMicrosecond);

void BM_connection_use_write(benchmark::State& state) {
    bench::use_practice_home();
    for (auto _ : state) {
        db::Connection conn(db::Access::Write);
        benchmark::DoNotOptimize(conn.handle());
        // Nothing was written, so this is the price of an empty transaction.
        conn.commit();
    }
}
BENCHMARK(BM_connection_use_write)->Unit(benchmark::kMicrosecond);

// A use that writes one row: closing the last connection to the file then
// checkpoints the write-ahead journal into the database, which an empty
// use never does.
void BM_connection_use_write_one_row(benchmark::State& state) {
    bench::FreshPractice practice;
    for (auto _ : state) {
        db::Connection conn(db::Access::Write);
        // The column is set to its own value: a row is written on every pass while the data stays
        // the same, so later passes do the same work as the first. MIN(rowid) limits the update to
        // a single row.
        conn.execute("UPDATE cabinet_settings SET updated_at = updated_at "
                     "WHERE rowid = (SELECT MIN(rowid) FROM cabinet_settings)");
        conn.commit();
    }
}
BENCHMARK(BM_connection_use_write_one_row)->Unit(benchmark::kMicrosecond);

// --- Reads ------------------------------------------------------------------

// The register's reads beside their floors (bench/database/search_floors.h):
// the best plan found for the same rows in the same French order, prepared
// once on one open connection of the data store, rows read into records as
// the operation reads them. "" is the first page, "ben" is common and fills
// it, "xyz" matches nobody, so the search reads the whole register.
const char* const kSearches[] = {"", "ben", "xyz"};

// The argument is an index into kSearches, and the label carries the text with the row count of
// the last pass, so that a figure can be read with the amount of work behind it.
void BM_get_patients(benchmark::State& state) {
    bench::use_practice_home();
    const QString search = QString::fromLatin1(kSearches[state.range(0)]);
    std::size_t rows = 0;
    for (auto _ : state)
        rows = db::get_patients(search).size();
    state.SetLabel(std::string("search '") + kSearches[state.range(0)] + "' rows " + std::to_string(rows));
}
// DenseRange includes both ends, so the runs are 0, 1 and 2, one for each entry of kSearches. A
// text added there needs a wider range here and on the floor.
BENCHMARK(BM_get_patients)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_get_patients_floor(benchmark::State& state) {
    bench::use_practice_home();
    const QString search = QString::fromLatin1(kSearches[state.range(0)]);
    db::Connection conn(db::Access::Read);
    db::Statement st =
        conn.prepare(search.isEmpty() ? db::sql::active_patients : bench::kRegisterSearchFloor);
    // The parameters have to follow the same choice as the SQL above: three numbers for the first
    // page, one pattern for a search.
    const db::Params params =
        search.isEmpty() ? db::Params{200, 0, 450} : db::Params{bench::like_pattern(search)};
    // Checked once, outside the timed loop: a floor that returned other records would be timing a
    // different question, so the benchmark is skipped rather than given a misleading figure.
    if (bench::read_rows(st, params) != db::get_patients(search)) {
        state.SkipWithError("the floor finds other rows");
        return;
    }
    std::size_t rows = 0;
    for (auto _ : state)
        rows = bench::read_rows(st, params).size();
    state.SetLabel(std::string("search '") + kSearches[state.range(0)] + "' rows " + std::to_string(rows));
}
BENCHMARK(BM_get_patients_floor)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The register's count of active patients: once on its first display and
// once per search.
void BM_count_patients(benchmark::State& state) {
    bench::use_practice_home();
    for (auto _ : state)
        benchmark::DoNotOptimize(db::count_patients());
}
BENCHMARK(BM_count_patients)->Unit(benchmark::kMicrosecond);

void BM_count_patients_floor(benchmark::State& state) {
    bench::use_practice_home();
    db::Connection conn(db::Access::Read);
    db::Statement st = conn.prepare(db::sql::active_patient_count);
    const db::Records counted = bench::read_rows(st, {});
    // The count must come back as a single record. Its value is taken from the first column,
    // whatever name the SQL gives it, and compared with the operation's own answer before anything
    // is timed.
    if (counted.size() != 1 || counted[0].begin()->second.to_int() != db::count_patients()) {
        state.SkipWithError("the floor counts otherwise");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::read_rows(st, {}));
}
BENCHMARK(BM_count_patients_floor)->Unit(benchmark::kMicrosecond);

// What the pickers are typed: a common word, two words, no match.
const char* const kPickerTexts[] = {"ben", "khelifi kar", "xyz"};

void BM_get_patient_names(benchmark::State& state) {
    bench::use_practice_home();
    const QString typed = QString::fromLatin1(kPickerTexts[state.range(0)]);
    std::size_t rows = 0;
    for (auto _ : state)
        rows = db::get_patient_names(typed).size();
    state.SetLabel(std::string("typed '") + kPickerTexts[state.range(0)] + "' rows " + std::to_string(rows));
}
BENCHMARK(BM_get_patient_names)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Every word in the last or the first name, along the narrow search index,
// the first ten in French order.
void BM_get_patient_names_floor(benchmark::State& state) {
    bench::use_practice_home();
    const QString typed = QString::fromLatin1(kPickerTexts[state.range(0)]);
    // Empty parts are dropped, so repeated spaces do not add a condition. "khelifi kar" gives two
    // words, and a row must match both of them.
    const QStringList words = typed.split(u' ', Qt::SkipEmptyParts);
    QString sql = QStringLiteral("SELECT id, first_name, last_name FROM patients WHERE is_archived = 0");
    db::Params params;
    for (const QString& word : words) {
        // The pattern is added first, so that params.size() is already its number, counted from 1.
        // For "khelifi kar" the first word becomes ?1 and the second ?2. arg() fills both places
        // of %1, so one bound value serves the last and the first name. Only the number enters the
        // SQL text; the word itself is bound.
        params.push_back(bench::like_pattern(word));
        sql += QStringLiteral(" AND (last_name LIKE ?%1 ESCAPE '\\' OR first_name LIKE ?%1 ESCAPE '\\')")
                   .arg(params.size());
    }
    // The id settles the order of equal last names; without it, which of them make the first ten
    // could differ from the operation's answer and fail the comparison below.
    sql += QStringLiteral(" ORDER BY last_name COLLATE french_name, id LIMIT 10");
    db::Connection conn(db::Access::Read);
    db::Statement st = conn.prepare(sql.toStdString());
    if (bench::read_rows(st, params) != db::get_patient_names(typed)) {
        state.SkipWithError("the floor finds other rows");
        return;
    }
    std::size_t rows = 0;
    for (auto _ : state)
        rows = bench::read_rows(st, params).size();
    state.SetLabel(std::string("typed '") + kPickerTexts[state.range(0)] + "' rows " + std::to_string(rows));
}
BENCHMARK(BM_get_patient_names_floor)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_find_duplicates_or_homonyms(benchmark::State& state) {
    bench::use_practice_home();
    std::size_t rows = 0;
    for (auto _ : state)
        rows = db::find_duplicates_or_homonyms(QStringLiteral("Benali"), QStringLiteral("Amine"),
                                               QStringLiteral("1980-03-12"))
                   .size();
    state.SetLabel("matches " + std::to_string(rows));
}
BENCHMARK(BM_find_duplicates_or_homonyms)->Unit(benchmark::kMicrosecond);

void BM_find_duplicates_or_homonyms_floor(benchmark::State& state) {
    FloorConnection conn;
    // INDEXED BY makes the preparation fail if the index is missing or cannot serve the query,
    // where SQLite would otherwise fall back to another plan unnoticed. The inner query finds the
    // ids by name; the outer one fetches the whole rows and drops the archived ones.
    sqlite3_stmt* st = conn.prepare(
        "SELECT * FROM patients WHERE id IN (SELECT id FROM patients INDEXED BY idx_patients_name "
        "WHERE fold(last_name) = ?1 AND fold(first_name) = ?2) AND is_archived = 0");
    // The parameters have no fold() around them, so the names are given already in lower case.
    // They are bound once, as drain() keeps the bindings.
    bind_text(st, 1, "benali");
    bind_text(st, 2, "amine");
    for (auto _ : state)
        benchmark::DoNotOptimize(drain(st));
}
BENCHMARK(BM_find_duplicates_or_homonyms_floor)->Unit(benchmark::kMicrosecond);

// --- Writes -------------------------------------------------------------------
// Each on its own copy of the practice: the rows they add never reach the
// figures of the benchmarks after them.

db::Record new_patient() {
    // The same eleven values are written out again in BM_save_patient_floor. Change both together,
    // or the two figures no longer describe the same row.
    return {{QStringLiteral("last_name"), QStringLiteral("Benali")},
            {QStringLiteral("first_name"), QStringLiteral("Amine")},
            {QStringLiteral("gender"), QStringLiteral("Masculin")},
            {QStringLiteral("birth_date"), QStringLiteral("1980-03-12")},
            {QStringLiteral("birth_place"), QStringLiteral("Oran")},
            {QStringLiteral("blood_group"), QStringLiteral("A+")},
            {QStringLiteral("address"), QStringLiteral("12 rue Larbi Ben M'hidi")},
            {QStringLiteral("city"), QStringLiteral("Oran")},
            {QStringLiteral("wilaya"), QStringLiteral("31 - Oran")},
            {QStringLiteral("phone"), QStringLiteral("041 12 34 56")},
            {QStringLiteral("mobile"), QStringLiteral("0550 12 34 56")}};
}

void BM_save_patient(benchmark::State& state) {
    bench::FreshPractice practice;
    const db::Record data = new_patient();
    for (auto _ : state)
        benchmark::DoNotOptimize(db::save_patient(data));
}
BENCHMARK(BM_save_patient)->Unit(benchmark::kMicrosecond);

// A write transaction as the data store takes one, around the statements.
class FloorTransaction {
public:
    // IMMEDIATE takes the write lock at BEGIN, so any wait for another writer happens there and
    // not at the first insert.
    explicit FloorTransaction(FloorConnection& conn)
        : m_begin(conn.prepare("BEGIN IMMEDIATE"))
        , m_commit(conn.prepare("COMMIT")) {}
    // Calls must alternate with commit(): SQLite refuses a BEGIN inside an open transaction, and
    // step_done() turns that into an exception.
    void begin() { step_done(m_begin); }
    void commit() { step_done(m_commit); }

private:
    // Borrowed from the FloorConnection, which finalizes them and therefore has to outlive this
    // object.
    sqlite3_stmt* m_begin;
    sqlite3_stmt* m_commit;
};

void BM_save_patient_floor(benchmark::State& state) {
    bench::FreshPractice practice;
    // Declared after the practice, so that it opens the copy and, destroyed in reverse order,
    // closes before the copy goes.
    FloorConnection conn(practice);
    FloorTransaction tx(conn);
    sqlite3_stmt* st = conn.prepare(
        "INSERT INTO \"patients\" (\"last_name\",\"first_name\",\"gender\",\"birth_date\",\"birth_place\","
        "\"blood_group\",\"address\",\"city\",\"wilaya\",\"phone\",\"mobile\",\"updated_at\",\"created_at\") "
        "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13)");
    const char* values[] = {
        "Benali", "Amine",     "Masculin",     "1980-03-12",   "Oran", "A+", "12 rue Larbi Ben M'hidi",
        "Oran",   "31 - Oran", "041 12 34 56", "0550 12 34 56"};
    for (auto _ : state) {
        tx.begin();
        // values[0] goes to ?1 and values[10] to ?11, which leaves ?12 and ?13 for the two times
        // bound below.
        for (int i = 0; i < 11; ++i)
            bind_text(st, i + 1, values[i]);
        // The time is taken inside the loop, as part of the cost of a save. The buffer dies with
        // the pass while the binding remains on the statement, hence SQLITE_TRANSIENT, which makes
        // SQLite take its own copy.
        const QByteArray now = utils::now_iso().toUtf8();
        sqlite3_bind_text(st, 12, now.constData(), static_cast<int>(now.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 13, now.constData(), static_cast<int>(now.size()), SQLITE_TRANSIENT);
        step_done(st);
        tx.commit();
    }
}
BENCHMARK(BM_save_patient_floor)->Unit(benchmark::kMicrosecond);

// The cells are read by position as name, dosage, form and frequency, both by the record version
// and by the floor's INSERT, so their order must not change.
const char* const kLines[][4] = {{"Amoxicilline", "1 g", "comprime", "2 fois par jour"},
                                 {"Paracetamol", "1 g", "comprime", "3 fois par jour"},
                                 {"Ibuprofene", "400 mg", "comprime", "si douleur"}};

void BM_save_prescription(benchmark::State& state) {
    bench::FreshPractice practice;
    const db::Record header = {{QStringLiteral("patient_id"), 1234},
                               {QStringLiteral("prescription_date"), QStringLiteral("2026-01-15")},
                               {QStringLiteral("notes"), QString()}};
    // Built before the loop, so that the figure holds the save and not the making of its input.
    db::Records lines;
    for (const auto& l : kLines)
        lines.push_back({{QStringLiteral("medication_name"), l[0]},
                         {QStringLiteral("dosage"), l[1]},
                         {QStringLiteral("form"), l[2]},
                         {QStringLiteral("frequency"), l[3]}});
    for (auto _ : state)
        benchmark::DoNotOptimize(db::save_prescription(header, lines));
}
BENCHMARK(BM_save_prescription)->Unit(benchmark::kMicrosecond);

void BM_save_prescription_floor(benchmark::State& state) {
    bench::FreshPractice practice;
    FloorConnection conn(practice);
    FloorTransaction tx(conn);
    sqlite3_stmt* header = conn.prepare(
        "INSERT INTO \"prescriptions\" (\"patient_id\",\"prescription_date\",\"notes\",\"created_at\") "
        "VALUES (?1,?2,?3,?4)");
    sqlite3_stmt* line = conn.prepare(
        "INSERT INTO \"prescription_items\" (\"medication_name\",\"dosage\",\"form\",\"frequency\","
        "\"prescription_id\",\"sort_order\") VALUES (?1,?2,?3,?4,?5,?6)");
    for (auto _ : state) {
        tx.begin();
        const QByteArray now = utils::now_iso().toUtf8();
        sqlite3_bind_int64(header, 1, 1234);
        bind_text(header, 2, "2026-01-15");
        bind_text(header, 3, "");
        sqlite3_bind_text(header, 4, now.constData(), static_cast<int>(now.size()), SQLITE_TRANSIENT);
        step_done(header);
        // Read right after the header's insert: the first line inserted would replace this value
        // with its own row id.
        const sqlite3_int64 id = sqlite3_last_insert_rowid(sqlite3_db_handle(header));
        // k chooses the line and is also its sort order. For k = 1 the paracetamol cells go to ?1
        // to ?4, the prescription's id to ?5 and 1 to ?6.
        for (int k = 0; k < 3; ++k) {
            for (int i = 0; i < 4; ++i)
                bind_text(line, i + 1, kLines[k][i]);
            sqlite3_bind_int64(line, 5, id);
            sqlite3_bind_int(line, 6, k);
            step_done(line);
        }
        tx.commit();
    }
}
BENCHMARK(BM_save_prescription_floor)->Unit(benchmark::kMicrosecond);

db::Record new_invoice() {
    // The floor binds these same values by hand, with today's date as well, so an edit here has to
    // be repeated there.
    return {{QStringLiteral("patient_id"), 1234},
            {QStringLiteral("invoice_date"), utils::today().toString(Qt::ISODate)},
            {QStringLiteral("act_code"), QStringLiteral("C")},
            {QStringLiteral("act_description"), QStringLiteral("Consultation")},
            {QStringLiteral("base_amount"), 1500.0},
            {QStringLiteral("total_amount"), 1500.0},
            {QStringLiteral("patient_share"), 1500.0},
            {QStringLiteral("payment_method"), QStringLiteral("cash")},
            {QStringLiteral("payment_status"), QStringLiteral("paid")}};
}

void BM_save_invoice(benchmark::State& state) {
    bench::FreshPractice practice;
    const db::Record data = new_invoice();
    for (auto _ : state)
        benchmark::DoNotOptimize(db::save_invoice(data));
}
BENCHMARK(BM_save_invoice)->Unit(benchmark::kMicrosecond);

void BM_save_invoice_floor(benchmark::State& state) {
    bench::FreshPractice practice;
    FloorConnection conn(practice);
    FloorTransaction tx(conn);
    // Finds the highest number used in the year. ':' follows '9' in ASCII, so the range keeps the
    // numbers whose prefix is followed by a digit. substr from 6 skips a prefix of five characters
    // such as F2026. The cast compares as numbers: as text, 100000 would sort before 99999.
    sqlite3_stmt* highest =
        conn.prepare("SELECT MAX(CAST(substr(invoice_number, 6) AS INTEGER)) FROM invoices "
                     "WHERE invoice_number >= ?1 || '0' AND invoice_number < ?1 || ':'");
    sqlite3_stmt* insert = conn.prepare(
        "INSERT INTO \"invoices\" (\"patient_id\",\"invoice_date\",\"act_code\",\"act_description\","
        "\"base_amount\",\"total_amount\",\"patient_share\",\"payment_method\",\"payment_status\","
        "\"invoice_number\",\"created_at\") VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)");
    const int year = utils::today().year();
    // With a four-digit year the prefix is five characters long, which the substr position in the
    // query above relies on.
    const QByteArray prefix = QByteArray("F") + QByteArray::number(year);
    const QByteArray date = utils::today().toString(Qt::ISODate).toUtf8();
    for (auto _ : state) {
        tx.begin();
        sqlite3_bind_text(highest, 1, prefix.constData(), static_cast<int>(prefix.size()), SQLITE_STATIC);
        // Run inside the write transaction, so no other connection can add an invoice between this
        // reading and the insert. With no invoice in the year, MAX gives one row holding NULL,
        // which reads as 0, and the numbering starts at 1.
        sqlite3_step(highest);
        const sqlite3_int64 n = sqlite3_column_int64(highest, 0) + 1;
        // Needed before the next pass: SQLite refuses to bind a statement that has been stepped
        // and not reset.
        sqlite3_reset(highest);
        // Padded to at least five digits and never cut: with the prefix F2026, 42 gives F202600042
        // and 100000 gives F2026100000.
        const QByteArray number = prefix + QByteArray::number(n).rightJustified(5, '0');
        const QByteArray now = utils::now_iso().toUtf8();
        sqlite3_bind_int64(insert, 1, 1234);
        sqlite3_bind_text(insert, 2, date.constData(), static_cast<int>(date.size()), SQLITE_STATIC);
        bind_text(insert, 3, "C");
        bind_text(insert, 4, "Consultation");
        for (int i = 5; i <= 7; ++i)
            sqlite3_bind_double(insert, i, 1500.0);
        bind_text(insert, 8, "cash");
        bind_text(insert, 9, "paid");
        // Copied by SQLite, as number and now are rebuilt on each pass; date and prefix live
        // outside the loop and are bound without a copy.
        sqlite3_bind_text(insert, 10, number.constData(), static_cast<int>(number.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 11, now.constData(), static_cast<int>(now.size()), SQLITE_TRANSIENT);
        step_done(insert);
        tx.commit();
    }
}
BENCHMARK(BM_save_invoice_floor)->Unit(benchmark::kMicrosecond);

} // namespace
