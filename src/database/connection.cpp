#include "database/connection.h"

#include "core/error.h"
#include "database/collation.h"
#include "database/paths.h"
#include "database/text_fold.h"
#include "database/write_count.h"

#include <QDir>
#include <QLoggingCategory>
#include <QSet>

#include <sqlite3.h>

#include <atomic>
#include <exception>
#include <mutex>

namespace db {

namespace {
constexpr int kBusyTimeoutMs = 5000;

Q_LOGGING_CATEGORY(store_log, "calvenor.db")

// Uses open on other threads than the one that installs the hook.
std::mutex g_use_hook_mutex;
std::function<void(Access)> g_use_hook;

std::function<void(Access)> use_hook() {
    const std::lock_guard lock(g_use_hook_mutex);
    return g_use_hook;
}

// The engine's message and extended result code for a failed call of a use
// of that access: a write's failure rolls its whole transaction back.
Error error_of(sqlite3* db, int rc, Access access = Access::Read) {
    const int code = db ? sqlite3_extended_errcode(db) : SQLITE_OK;
    Error error(QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)),
                code != SQLITE_OK ? code : rc);
    error.set_rolled_back(access == Access::Write);
    return error;
}

// The file in use for a use of that access. When it is out of reach the
// use fails before it began: a write then rolled back, storing nothing.
QString path_for(Access access) {
    try {
        return get_db_path();
    } catch (Error& error) {
        error.set_rolled_back(access == Access::Write);
        throw;
    }
}

void check(sqlite3* db, int rc, Access access) {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw error_of(db, rc, access);
}

std::atomic<quint64> g_committed_writes{0};

// Runs COMMIT and counts it when the transaction changed rows.
int commit_counted(sqlite3* db) {
    const bool changed = sqlite3_total_changes64(db) > 0;
    const int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK && changed)
        ++g_committed_writes;
    return rc;
}
} // namespace

int stop_if_set(void* flag) {
    return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

quint64 committed_writes() {
    return g_committed_writes;
}

void check(sqlite3* db, int rc) {
    check(db, rc, Access::Read);
}

void set_use_hook_for_tests(std::function<void(Access)> hook) {
    const std::lock_guard lock(g_use_hook_mutex);
    g_use_hook = std::move(hook);
}

// --- Statement -------------------------------------------------------------

Statement::Statement(sqlite3* db, std::string_view sql, Access access)
    : m_db(db)
    , m_access(access) {
    check(m_db, sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr),
          m_access);
    if (!m_stmt)
        throw Error("empty statement");
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

Statement::Statement(Statement&& other) noexcept
    : m_db(other.m_db)
    , m_stmt(other.m_stmt)
    , m_access(other.m_access)
    , m_names(std::move(other.m_names))
    , m_names_unique(other.m_names_unique) {
    other.m_stmt = nullptr;
}

Statement& Statement::bind(const Params& params) {
    // A value too few would run the statement with NULL in its place, one
    // too many would be silently dropped.
    const int expected = sqlite3_bind_parameter_count(m_stmt);
    if (static_cast<int>(params.size()) != expected)
        throw Error(QStringLiteral("statement expects %1 bound values, %2 given: %3")
                        .arg(expected)
                        .arg(params.size())
                        .arg(QString::fromUtf8(sqlite3_sql(m_stmt))));
    reset();
    sqlite3_clear_bindings(m_stmt);
    for (std::size_t i = 0; i < params.size(); ++i)
        bind_at(static_cast<int>(i) + 1, params[i]);
    return *this;
}

Statement& Statement::bind_at(int index, const Value& value) {
    int rc = SQLITE_OK;
    switch (value.type()) {
    case Value::Type::Null:
        rc = sqlite3_bind_null(m_stmt, index);
        break;
    case Value::Type::Integer:
        rc = sqlite3_bind_int64(m_stmt, index, value.to_int());
        break;
    case Value::Type::Real:
        rc = sqlite3_bind_double(m_stmt, index, value.to_double());
        break;
    case Value::Type::Text: {
        const QByteArray utf8 = value.to_text().toUtf8();
        rc = sqlite3_bind_text64(m_stmt, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                 SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    }
    check(m_db, rc, m_access);
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw error_of(m_db, rc, m_access);
}

void Statement::run() {
    while (step()) {
    }
}

void Statement::reset() {
    sqlite3_reset(m_stmt);
}

int Statement::column_count() const {
    return sqlite3_column_count(m_stmt);
}

Value Statement::column(int index) const {
    switch (sqlite3_column_type(m_stmt, index)) {
    case SQLITE_INTEGER:
        return Value(static_cast<long long>(sqlite3_column_int64(m_stmt, index)));
    case SQLITE_FLOAT:
        return Value(sqlite3_column_double(m_stmt, index));
    case SQLITE_NULL:
        return {};
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index));
        return Value(QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, index)));
    }
    }
}

Record Statement::row() const {
    const int n = column_count();
    if (m_names.size() != n) {
        m_names.clear();
        for (int i = 0; i < n; ++i)
            m_names << QString::fromUtf8(sqlite3_column_name(m_stmt, i));
        m_names_unique = QSet<QString>(m_names.begin(), m_names.end()).size() == m_names.size();
    }
    Record r;
    r.set_strict();
    r.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // A name that comes twice (a join) keeps its first place and the
        // last value, as a map of the row would.
        if (m_names_unique)
            r.append(m_names[i], column(i));
        else
            r.set(m_names[i], column(i));
    }
    return r;
}

// --- Connection ------------------------------------------------------------

Connection::Connection(Access access)
    : m_path(path_for(access))
    , m_uncaught(std::uncaught_exceptions()) {
    open(access);
}

Connection::Connection(const QString& path, Access access)
    : m_path(path)
    , m_uncaught(std::uncaught_exceptions()) {
    open(access);
}

Connection::Connection(const ReadSource& source)
    : Connection(source.path, Access::Read) {
    // Looked at every thousand steps of the engine: a fraction of a
    // millisecond.
    if (source.stop)
        sqlite3_progress_handler(m_db, 1000, stop_if_set,
                                 const_cast<void*>(static_cast<const void*>(source.stop)));
}

void Connection::open(Access access) {
    m_access = access;
    // The write-ahead journal needs every user of the file on one host: on
    // a shared folder the rollback journal is the safe choice. A shared
    // file is never created here (the secretary's program owns it) and
    // never mapped (a vanished share would fault instead of failing).
    const bool shared = is_shared_db(m_path);
    const QByteArray path = m_path.toUtf8();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (shared ? 0 : SQLITE_OPEN_CREATE);
    const int rc = sqlite3_open_v2(path.constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const Error error = error_of(m_db, rc, access);
        close();
        throw error;
    }
    try {
        sqlite3_extended_result_codes(m_db, 1);
        // A misspelt "column" must be an error, not a string literal.
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
        register_fold_function(m_db);
        register_name_collation(m_db);
        exec("PRAGMA foreign_keys = ON");
        // A deleted token or record must not stay readable in free pages,
        // nor in the backups copied from the file; builds differ in their
        // default.
        exec("PRAGMA secure_delete = ON");
        if (shared)
            use_rollback_journal();
        else
            exec("PRAGMA journal_mode = WAL");
        // Mapping the local file spares a copy of every page a large list
        // reads.
        if (!shared)
            exec("PRAGMA mmap_size = 268435456");
        // A read use is never committed: a change made in it would vanish
        // at its end, so the engine refuses it at once.
        if (access == Access::Read)
            exec("PRAGMA query_only = ON");
        if (const auto hook = use_hook())
            hook(access);
        exec(access == Access::Write ? "BEGIN IMMEDIATE" : "BEGIN");
        m_in_transaction = true;
    } catch (Error& error) {
        close();
        error.set_rolled_back(access == Access::Write);
        throw;
    } catch (...) {
        close();
        throw;
    }
}

// Leaving the write-ahead journal needs the file to itself: while another
// program that keeps the shared file in that journal has it open, the
// change fails at once, and waiting would not help.
void Connection::use_rollback_journal() {
    try {
        exec("PRAGMA journal_mode = DELETE");
    } catch (const Error& e) {
        if (e.primary_code() != SQLITE_BUSY && e.primary_code() != SQLITE_LOCKED)
            throw;
        QString mode;
        try {
            mode = scalar("PRAGMA journal_mode").to_text();
        } catch (const Error&) {
        }
        if (mode != u"wal")
            throw;
        throw untouched_file_error([&](const QString& not_done) {
            return QStringLiteral("Le fichier partage %1 est ouvert par un autre programme qui le tient en "
                                  "mode WAL (journal a ecriture anticipee), un mode qui ne convient pas a un "
                                  "dossier partage : ce poste ne peut pas s'en servir tant que cet autre "
                                  "programme le garde ouvert ainsi. %2. Reglez ce programme (celui du "
                                  "secretariat, par exemple) sur le journal classique (journal_mode DELETE) "
                                  "ou fermez-le, puis relancez Dr Calvenor.\n\nDetail : %3")
                .arg(QDir::toNativeSeparators(m_path), not_done, e.message());
        });
    }
}

void Connection::close() noexcept {
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

Connection::~Connection() {
    if (!m_db)
        return;
    if (m_in_transaction) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (m_access == Access::Write && std::uncaught_exceptions() <= m_uncaught)
            qCCritical(store_log) << "A write use of" << m_path
                                  << "ended without commit(): its changes were rolled back";
    }
    close();
}

void Connection::commit() {
    if (!m_in_transaction)
        return;
    m_in_transaction = false;
    const int rc = commit_counted(m_db);
    if (rc != SQLITE_OK) {
        const Error error = error_of(m_db, rc, m_access);
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw error;
    }
}

Statement Connection::prepare(std::string_view sql) {
    return Statement(m_db, sql, m_access);
}

void Connection::exec(std::string_view sql) {
    char* err = nullptr;
    const std::string text(sql);
    const int rc = sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        Error error = error_of(m_db, rc, m_access);
        if (err) {
            error = Error(QString::fromUtf8(err), error.code());
            error.set_rolled_back(m_access == Access::Write);
        }
        sqlite3_free(err);
        throw error;
    }
}

int Connection::execute(std::string_view sql, const Params& params) {
    Statement st = prepare(sql);
    st.bind(params).run();
    return sqlite3_changes(m_db);
}

Records Connection::query(std::string_view sql, const Params& params) {
    Statement st = prepare(sql);
    st.bind(params);
    Records out;
    while (st.step())
        out.push_back(st.row());
    return out;
}

std::optional<Record> Connection::query_one(std::string_view sql, const Params& params) {
    Statement st = prepare(sql);
    st.bind(params);
    if (st.step())
        return st.row();
    return std::nullopt;
}

Value Connection::scalar(std::string_view sql, const Params& params) {
    Statement st = prepare(sql);
    st.bind(params);
    if (st.step())
        return st.column(0);
    return {};
}

qint64 Connection::last_insert_id() const {
    return sqlite3_last_insert_rowid(m_db);
}

QStringList Connection::table_columns(const QString& table) {
    QStringList out;
    Statement st = prepare("SELECT name FROM pragma_table_info(?1)");
    st.bind({table});
    while (st.step())
        out << st.column(0).to_text();
    return out;
}

} // namespace db
