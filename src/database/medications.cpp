#include "database/medications.h"

#include "core/error.h"
#include "database/connection.h"
#include "database/text_fold.h"
#include "utils/xlsx_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace db {

namespace {
QStringList g_seed_dirs;

struct BuiltinMedication {
    const char* name;
    const char* generic_name;
    const char* category;
    const char* form;
    const char* dosages;
    const char* contraindications;
    const char* interactions;
    const char* side_effects;
    const char* pregnancy_risk;
    int is_narcotic;
    const char* atc_code;
};

constexpr BuiltinMedication kBuiltin[] = {
    {"Paracetamol", "Paracetamol", "Antalgique", "Comprime", "500mg,1000mg", "", "", "", "A", 0, "N02BE01"},
    {"Ibuprofene", "Ibuprofene", "AINS", "Comprime", "200mg,400mg", "Ulcere gastrique", "Anticoagulants",
     "Troubles digestifs", "D", 0, "M01AE01"},
    {"Amoxicilline", "Amoxicilline", "Antibiotique", "Gelule", "500mg,1g", "Allergie penicillines", "",
     "Diarrhee", "B", 0, "J01CA04"},
    {"Amoxicilline/Ac. clavulanique", "Amoxicilline + Acide clavulanique", "Antibiotique", "Comprime",
     "500mg/62.5mg,1g/125mg", "Allergie penicillines", "", "Diarrhee", "B", 0, "J01CR02"},
    {"Metformine", "Metformine", "Antidiabetique", "Comprime", "500mg,850mg,1000mg", "Insuffisance renale",
     "", "Troubles digestifs", "B", 0, "A10BA02"},
    {"Omeprazole", "Omeprazole", "IPP", "Gelule", "10mg,20mg,40mg", "", "", "", "C", 0, "A02BC01"},
    {"Amlodipine", "Amlodipine", "Antihypertenseur", "Comprime", "5mg,10mg", "", "", "Oedemes", "C", 0,
     "C08CA01"},
    {"Ramipril", "Ramipril", "IEC", "Comprime", "1.25mg,2.5mg,5mg,10mg", "Grossesse", "AINS", "Toux seche",
     "D", 0, "C09AA05"},
    {"Levothyroxine", "Levothyroxine", "Hormone thyroidienne", "Comprime", "25ug,50ug,75ug,100ug,125ug", "",
     "", "", "A", 0, "H03AA01"},
    {"Prednisolone", "Prednisolone", "Corticoide", "Comprime", "5mg,20mg", "", "", "Prise de poids", "C", 0,
     "H02AB06"},
    {"Salbutamol", "Salbutamol", "Bronchodilatateur", "Aerosol", "100ug/dose", "", "", "Tremblements", "C", 0,
     "R03AC02"},
    {"Tramadol", "Tramadol", "Antalgique opiode", "Gelule", "50mg,100mg", "Epilepsie", "IMAO, ISRS",
     "Nausees", "C", 1, "N02AX02"},
    {"Bisoprolol", "Bisoprolol", "Beta-bloquant", "Comprime", "2.5mg,5mg,10mg", "Asthme, BAV", "",
     "Bradycardie", "C", 0, "C07AB07"},
    {"Furosemide", "Furosemide", "Diuretique", "Comprime", "20mg,40mg", "Hypovolemie", "", "Hypokaliemie",
     "C", 0, "C03CA01"},
    {"Pantoprazole", "Pantoprazole", "IPP", "Comprime", "20mg,40mg", "", "", "", "B", 0, "A02BC02"},
    {"Doliprane", "Paracetamol", "Antalgique", "Comprime", "500mg,1000mg", "", "", "", "A", 0, "N02BE01"},
    {"Spasfon", "Phloroglucinol", "Antispasmodique", "Comprime", "80mg", "", "", "", "A", 0, "A03AX12"},
    {"Augmentin", "Amoxicilline + Ac. clavulanique", "Antibiotique", "Comprime", "1g/125mg",
     "Allergie penicillines", "", "Diarrhee", "B", 0, "J01CR02"},
    {"Voltarene", "Diclofenac", "AINS", "Comprime", "25mg,50mg,75mg", "Ulcere gastrique", "Anticoagulants",
     "Troubles digestifs", "D", 0, "M01AB05"},
};

QString find_seed_file() {
    for (const QString& dir : medication_seed_dirs()) {
        const QString path = QDir(dir).filePath(QStringLiteral("nomenclature_data.json"));
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

QString json_text(const QJsonValue& v) {
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    if (v.isNull() || v.isUndefined())
        return {};
    throw Error("invalid value in the medication seed file");
}

// Inserts the file's rows in order; raises on the first unreadable row, the
// rows before it staying in the catalogue.
void seed_from_file(Connection& conn, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(file.errorString());
    QJsonParseError parse_error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse_error);
    if (parse_error.error != QJsonParseError::NoError || !doc.isArray())
        throw Error("invalid medication seed file");
    Statement insert = conn.prepare("INSERT INTO medications (name, generic_name, category, form, dosages, "
                                    "conditionnement) VALUES (?1, ?2, '', ?3, ?4, ?5)");
    for (const QJsonValue& row_value : doc.array()) {
        const QJsonArray row = row_value.toArray();
        if (!row_value.isArray() || row.size() != 5)
            throw Error("invalid row in the medication seed file");
        insert
            .bind({json_text(row[0]), json_text(row[1]), json_text(row[2]), json_text(row[3]),
                   json_text(row[4])})
            .run();
    }
}

void seed_builtin(Connection& conn) {
    Statement insert =
        conn.prepare("INSERT INTO medications (name, generic_name, category, form, dosages, conditionnement, "
                     "contraindications, "
                     "interactions, side_effects, pregnancy_risk, is_generic, is_narcotic, atc_code) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, '', ?6, ?7, ?8, ?9, 0, ?10, ?11)");
    for (const auto& m : kBuiltin)
        insert
            .bind({m.name, m.generic_name, m.category, m.form, m.dosages, m.contraindications, m.interactions,
                   m.side_effects, m.pregnancy_risk, m.is_narcotic, m.atc_code})
            .run();
}
} // namespace

void set_medication_seed_dirs(const QStringList& dirs) {
    g_seed_dirs = dirs;
}

QStringList medication_seed_dirs() {
    if (!g_seed_dirs.isEmpty())
        return g_seed_dirs;
    QStringList dirs;
    if (QCoreApplication::instance())
        dirs << QCoreApplication::applicationDirPath();
    dirs << QDir::currentPath();
    return dirs;
}

void seed_medications(Connection& conn) {
    const QString path = find_seed_file();
    if (!path.isEmpty()) {
        try {
            seed_from_file(conn, path);
            return;
        } catch (const Error&) {
            // The start never fails on the seed file: the built-in list follows.
        }
    }
    seed_builtin(conn);
}

namespace {

// Workbook columns, in the order they are tried on a header cell.
enum Field { kGenericName, kName, kForm, kDosages, kPackaging, kFieldCount };

constexpr std::u16string_view kFieldAliases[kFieldCount][5] = {
    {u"denomination commune internationale", u"dci", u"denomination commune", u"denomination"},
    {u"nom de marque", u"nom commercial", u"specialite", u"nom", u"marque"},
    {u"forme", u"forme pharmaceutique"},
    {u"dosage", u"dosages", u"dose"},
    {u"conditionnement", u"presentation", u"cond"},
};

// The header is looked for in the first rows only: by the sheet's own
// numbers, and by the count of rows read, so that rows all numbered 1 are
// not kept without end.
constexpr qint64 kHeaderSearchRows = 10;
// Past this many rejected rows the workbook is plainly not a catalogue.
constexpr int kMaxImportErrors = 50;

// A workbook whose header has been found; nothing has been written yet.
struct OpenedWorkbook {
    std::unique_ptr<utils::XlsxReader> reader;
    std::array<int, kFieldCount> columns{};
    // Rows read while looking for the header that come after it.
    std::vector<utils::XlsxRow> first_rows;
};

// The header is the last row with a matching cell once two fields have a
// column (or row 10 is passed); a later cell replaces an earlier match, so
// a title row above the real header does not stop the search.
OpenedWorkbook open_workbook(const QString& path) {
    OpenedWorkbook wb;
    wb.reader = std::make_unique<utils::XlsxReader>(path);
    wb.columns.fill(-1);
    qint64 header_row = 0;
    std::vector<utils::XlsxRow> rows;
    utils::XlsxRow row;
    while (wb.reader->next_row(row)) {
        rows.push_back(row);
        if (row.number > kHeaderSearchRows || static_cast<qint64>(rows.size()) > kHeaderSearchRows)
            break;
        for (int column = 0; column < static_cast<int>(row.cells.size()); ++column) {
            const utils::XlsxCell& cell = row.cell(column);
            if (cell.kind != utils::XlsxCell::Kind::Text)
                continue;
            const QString header = fold_case(cell.text.trimmed());
            if (header.isEmpty())
                continue;
            for (int field = 0; field < kFieldCount; ++field) {
                for (std::u16string_view alias : kFieldAliases[field]) {
                    if (!alias.empty() && header.contains(QStringView(alias))) {
                        wb.columns[static_cast<std::size_t>(field)] = column;
                        header_row = row.number;
                        break;
                    }
                }
            }
        }
        if (std::count_if(wb.columns.begin(), wb.columns.end(), [](int c) { return c >= 0; }) >= 2)
            break;
    }
    if (wb.columns[kName] < 0 && wb.columns[kGenericName] < 0)
        throw Error(
            QStringLiteral("Colonnes introuvables (NOM DE MARQUE, DCI, FORME, DOSAGE, CONDITIONNEMENT)"));
    for (utils::XlsxRow& r : rows)
        if (r.number > header_row)
            wb.first_rows.push_back(std::move(r));
    // Cells right of the last header column are never read.
    wb.reader->set_max_columns(*std::max_element(wb.columns.begin(), wb.columns.end()) + 1);
    return wb;
}

// A cell's value for the catalogue: trimmed text, a number in decimal; an
// empty cell or a zero gives the empty text.
QString field_value(const utils::XlsxRow& row, int column) {
    if (column < 0)
        return {};
    const utils::XlsxCell& cell = row.cell(column);
    using Kind = utils::XlsxCell::Kind;
    if (cell.kind == Kind::Empty ||
        ((cell.kind == Kind::Number || cell.kind == Kind::Boolean) && cell.number == 0))
        return {};
    return cell.text.trimmed();
}

// Name, dosages and form under the one case folding: a row updates the
// first medication equal on all three.
struct MatchKey {
    QString name;
    QString dosages;
    QString form;
    bool operator==(const MatchKey&) const = default;
};
size_t qHash(const MatchKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.name, k.dosages, k.form);
}

MatchKey match_key(const QString& name, const QString& dosages, const QString& form) {
    return {fold_case(name), fold_case(dosages), fold_case(form)};
}

constexpr std::string_view kSelectMatchKeys =
    "SELECT id, name, dosages, form FROM medications "
    "WHERE name IS NOT NULL AND dosages IS NOT NULL AND form IS NOT NULL ORDER BY id";
constexpr std::string_view kInsertImported =
    "INSERT INTO medications (name, generic_name, category, form, dosages, conditionnement) "
    "VALUES (?1, ?2, '', ?3, ?4, ?5)";
constexpr std::string_view kUpdateImported =
    "UPDATE medications SET generic_name = ?1, form = ?2, dosages = ?3, conditionnement = ?4 WHERE id = ?5";

// The catalogue is indexed once in memory: looking each row up with SQL
// would fold every stored name again for every row of the workbook.
QHash<MatchKey, qint64> load_match_index(Connection& conn) {
    QHash<MatchKey, qint64> index;
    Statement select = conn.prepare(kSelectMatchKeys);
    // Rows come by id: the first of equal medications keeps the key.
    while (select.step()) {
        MatchKey key =
            match_key(select.column(1).to_text(), select.column(2).to_text(), select.column(3).to_text());
        if (!index.contains(key))
            index.insert(std::move(key), select.column(0).to_int());
    }
    return index;
}

MedicationImportResult import_rows(Connection& conn, OpenedWorkbook& wb, QHash<MatchKey, qint64> index) {
    MedicationImportResult result;
    Statement insert = conn.prepare(kInsertImported);
    Statement update = conn.prepare(kUpdateImported);
    const auto& col = wb.columns;

    // False once the reading must stop.
    const auto take = [&](const utils::XlsxRow& row) {
        const QString generic_name = field_value(row, col[kGenericName]);
        QString name = field_value(row, col[kName]);
        const QString form = field_value(row, col[kForm]);
        const QString dosages = field_value(row, col[kDosages]);
        const QString packaging = field_value(row, col[kPackaging]);
        if (name.isEmpty() && generic_name.isEmpty())
            return true;
        if (name.isEmpty())
            name = generic_name;
        const MatchKey key = match_key(name, dosages, form);
        try {
            if (const auto it = index.constFind(key); it != index.cend()) {
                update.bind({generic_name, form, dosages, packaging, *it}).run();
                ++result.updated;
            } else {
                insert.bind({name, generic_name, form, dosages, packaging}).run();
                index.insert(key, conn.last_insert_id());
                ++result.inserted;
            }
        } catch (const Error& e) {
            // Some failures (a full disk, a ROLLBACK) end the transaction
            // itself; carrying on would write the next rows one by one.
            if (sqlite3_get_autocommit(conn.handle()))
                throw;
            result.errors << QStringLiteral("Ligne %1: %2").arg(row.number).arg(e.message());
            return result.errors.size() <= kMaxImportErrors;
        }
        return true;
    };

    const auto read_rows = [&] {
        for (const utils::XlsxRow& row : wb.first_rows)
            if (!take(row))
                return;
        utils::XlsxRow row;
        while (wb.reader->next_row(row))
            if (!take(row))
                return;
    };
    read_rows();
    // Also after an early stop: a damaged sheet leaves nothing written.
    wb.reader->finish();
    return result;
}

// The reader's failures become the store's, so that callers catch one type.
template <typename F> auto reading_workbook(F&& f) {
    try {
        return f();
    } catch (const utils::XlsxError& e) {
        throw Error(e.message());
    }
}
} // namespace

MedicationImportResult import_medications_from_xlsx(const QString& path) {
    return reading_workbook([&] {
        OpenedWorkbook wb = open_workbook(path);
        Connection conn(Access::Write);
        const MedicationImportResult result = import_rows(conn, wb, load_match_index(conn));
        conn.commit();
        return result;
    });
}

MedicationImportResult replace_medications_from_xlsx(const QString& path) {
    return reading_workbook([&] {
        OpenedWorkbook wb = open_workbook(path);
        Connection conn(Access::Write);
        conn.execute("DELETE FROM medications");
        const MedicationImportResult result = import_rows(conn, wb, {});
        conn.commit();
        return result;
    });
}

int get_medications_count() {
    Connection conn(Access::Read);
    return static_cast<int>(conn.scalar("SELECT COUNT(*) FROM medications").to_int());
}

void clear_medications() {
    Connection conn(Access::Write);
    conn.execute("DELETE FROM medications");
    conn.commit();
}

Records search_medications(const QString& text, int limit) {
    static constexpr std::string_view kFirst = "SELECT * FROM medications ORDER BY name, id LIMIT ?1";
    // One call per row for the three columns, the search folded once for
    // the statement.
    static constexpr std::string_view kMatching =
        "SELECT * FROM medications WHERE contains_text(name, generic_name, form, ?1) "
        "ORDER BY name, id LIMIT ?2";
    Connection conn(Access::Read);
    if (text.isEmpty())
        return conn.query(kFirst, {limit});
    return conn.query(kMatching, {text, limit});
}

QStringList check_interactions(const QStringList& names) {
    static constexpr std::string_view kInteractionsOf =
        "SELECT interactions FROM medications WHERE fold(name) = fold(?1) ORDER BY id LIMIT 1";
    QStringList listed;
    for (const QString& name : names)
        if (!name.trimmed().isEmpty())
            listed << name;
    QStringList warnings;
    Connection conn(Access::Read);
    Statement lookup = conn.prepare(kInteractionsOf);
    for (const QString& name : listed) {
        lookup.bind({name});
        if (!lookup.step())
            continue;
        const QString interactions = fold_case(lookup.column(0).to_text());
        if (interactions.isEmpty())
            continue;
        for (const QString& other : listed)
            if (other != name && interactions.contains(fold_case(other)))
                warnings << QStringLiteral("Interaction possible: %1 / %2").arg(name, other);
    }
    return warnings;
}

} // namespace db
