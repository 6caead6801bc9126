/*
 * Compares an incoming patient with stored ones of the same name, and loads patients in bulk from
 * a CSV file. The import takes the first non-blank row as headers, maps each through one alias
 * table to a patient column, and sorts the rows into ready, skipped or in error before it opens a
 * write connection. Ready rows are then saved on that single connection and committed together at
 * the end, so nothing is committed if an exception leaves the loop. The import does not call the
 * same-name search, so repeated patients are not detected here.
 */
#include "database/patient_import.h"

#include "core/error.h"
#include "database/connection.h"
#include "database/patients.h"
#include "database/save_pattern.h"
#include "database/text_fold.h"
#include "utils/csv.h"

#include <QHash>

#include <sqlite3.h>

#include <algorithm>

#include <exception>

namespace db {

// Looks for a contradiction, not for proof of identity: a field counts only when both sides have a
// value. A stored patient with no birth date and the same gender therefore stays "doublon", while
// two different filled genders give "homonyme". With every optional field empty the answer is
// "doublon". The names are not compared here, so the caller must have matched them already.
QString match_type(const Record& stored, const QString& birth_date, const QString& birth_place,
                   const QString& blood_group, const QString& gender) {
    const QString homonym = QStringLiteral("homonyme");
    const auto both_filled = [](const QString& a, const QString& b) { return !a.isEmpty() && !b.isEmpty(); };
    const QString stored_date = stored.text(u"birth_date");
    if (both_filled(birth_date, stored_date) && birth_date != stored_date)
        return homonym;
    const QString stored_place = stored.text(u"birth_place");
    // Place is free text, so case and outer spaces are ignored; the date, blood group and gender
    // must be equal character for character.
    if (both_filled(birth_place, stored_place) &&
        fold_case(birth_place.trimmed()) != fold_case(stored_place.trimmed()))
        return homonym;
    const QString stored_group = stored.text(u"blood_group");
    if (both_filled(blood_group, stored_group) && blood_group != stored_group)
        return homonym;
    const QString stored_gender = stored.text(u"gender");
    if (both_filled(gender, stored_gender) && gender != stored_gender)
        return homonym;
    return QStringLiteral("doublon");
}

// Returns the non-archived patients with the same folded names, each carrying an extra
// "_match_type" entry that is no column of the table. INDEXED BY is binding in SQLite: if
// idx_patients_name is dropped or renamed, the query fails instead of falling back to another
// plan.
Records find_duplicates_or_homonyms(const QString& last_name, const QString& first_name,
                                    const QString& birth_date, const QString& birth_place,
                                    const QString& blood_group, const QString& gender) {
    // Names are folded in SQL, so no index serves the test: the id scan over
    // the covering name index reads far fewer pages than the table.
    static constexpr std::string_view kSameNames =
        "SELECT * FROM patients WHERE id IN (SELECT id FROM patients INDEXED BY idx_patients_name "
        "WHERE fold(last_name) = ?1 AND fold(first_name) = ?2) AND is_archived = 0";
    Connection conn(Access::Read);
    // The parameters go through fold_case because the SQL side applies fold() to the columns; the
    // two foldings must agree or equal names would not meet.
    Records matches =
        conn.query(kSameNames, {fold_case(last_name.trimmed()), fold_case(first_name.trimmed())});
    for (Record& m : matches)
        m.set(QStringLiteral("_match_type"), match_type(m, birth_date, birth_place, blood_group, gender));
    return matches;
}

// Turns " Date Naissance " into "date_naissance", the form the alias keys are written in. Each
// inner space becomes its own underscore, so a double space gives two and matches no alias.
QString normalise_csv_header(const QString& header) {
    return fold_case(header.trimmed()).replace(u' ', u'_');
}

namespace {

// The alias table: normalised header, patient column.
const std::vector<std::pair<QString, QString>>& aliases() {
    // Keys must already be in normalised form, or no header can reach them. Several keys may lead
    // to one column, and the order here is the order in which the refusal text lists the expected
    // headers.
    static const std::vector<std::pair<QString, QString>> kAliases = {
        {QStringLiteral("nom"), QStringLiteral("last_name")},
        {QStringLiteral("prenom"), QStringLiteral("first_name")},
        {QStringLiteral("last_name"), QStringLiteral("last_name")},
        {QStringLiteral("first_name"), QStringLiteral("first_name")},
        {QStringLiteral("date_naissance"), QStringLiteral("birth_date")},
        {QStringLiteral("birth_date"), QStringLiteral("birth_date")},
        {QStringLiteral("naissance"), QStringLiteral("birth_date")},
        {QStringLiteral("sexe"), QStringLiteral("gender")},
        {QStringLiteral("genre"), QStringLiteral("gender")},
        {QStringLiteral("gender"), QStringLiteral("gender")},
        {QStringLiteral("telephone"), QStringLiteral("phone")},
        {QStringLiteral("phone"), QStringLiteral("phone")},
        {QStringLiteral("tel"), QStringLiteral("phone")},
        {QStringLiteral("mobile"), QStringLiteral("mobile")},
        {QStringLiteral("portable"), QStringLiteral("mobile")},
        {QStringLiteral("adresse"), QStringLiteral("address")},
        {QStringLiteral("address"), QStringLiteral("address")},
        {QStringLiteral("ville"), QStringLiteral("city")},
        {QStringLiteral("city"), QStringLiteral("city")},
        {QStringLiteral("wilaya"), QStringLiteral("wilaya")},
        {QStringLiteral("email"), QStringLiteral("email")},
        {QStringLiteral("profession"), QStringLiteral("occupation")},
        {QStringLiteral("num_ss"), QStringLiteral("ssn")},
        {QStringLiteral("ssn"), QStringLiteral("ssn")},
        {QStringLiteral("securite_sociale"), QStringLiteral("ssn")},
        {QStringLiteral("groupe_sanguin"), QStringLiteral("blood_group")},
        {QStringLiteral("blood_group"), QStringLiteral("blood_group")},
        {QStringLiteral("allergies"), QStringLiteral("allergies")},
        {QStringLiteral("antecedents"), QStringLiteral("medical_history")},
    };
    return kAliases;
}

} // namespace

// An unknown header gives an empty string, which the import reads as "ignore this column".
QString patient_column_for_header(const QString& normalised) {
    static const QHash<QString, QString> kByHeader = [] {
        QHash<QString, QString> out;
        for (const auto& [header, column] : aliases())
            out.insert(header, column);
        return out;
    }();
    return kByHeader.value(normalised);
}

QStringList patient_csv_headers() {
    QStringList out;
    for (const auto& alias : aliases())
        out << alias.first;
    return out;
}

namespace {
// A row with no fields at all is blank too, as is one holding only separators and spaces.
bool is_blank(const QStringList& row) {
    for (const QString& f : row)
        if (!f.trimmed().isEmpty())
            return false;
    return true;
}
} // namespace

namespace {

// A row ready to store, with its line in the file for the error texts.
struct ImportRow {
    int line;
    Record data;
};

// The French refusal of a file the import cannot read patients from.
Error refused_file(const QString& why, const QStringList& headers) {
    QStringList found;
    for (const QString& h : headers)
        found << u'"' + h.trimmed() + u'"';
    // The three texts are passed to one arg() call, which substitutes in a single pass: a header
    // from the file that contains "%2" is shown as it is and not replaced.
    return Error(
        QStringLiteral("%1\nEn-tetes trouves : %2\nEn-tetes attendus : %3 (au moins nom et prenom).")
            .arg(why, found.join(QStringLiteral(", ")), patient_csv_headers().join(QStringLiteral(", "))));
}

// The file's rows; a file that cannot be read whole stops the import before
// anything is stored, and the refusal says so.
std::vector<QStringList> read_rows(const QString& filepath) {
    // Only db::Error gets the added sentence; other exceptions pass through unchanged.
    try {
        return utils::read_csv_file(filepath);
    } catch (const Error& e) {
        throw Error(e.message() + QStringLiteral("\nAucun patient n'a ete importe."));
    }
}

} // namespace

PatientImportResult import_patients_csv(const QString& filepath, const ImportProgress& progress) {
    const std::vector<QStringList> rows = read_rows(filepath);
    // Blank rows before the headers are passed over. A file with nothing else returns an empty
    // result and raises no error.
    const auto first = std::find_if_not(rows.begin(), rows.end(), is_blank);
    PatientImportResult result;
    if (first == rows.end())
        return result;
    const QStringList headers = *first;
    QStringList columns; // per header position; "" for an ignored header
    for (const QString& header : headers)
        columns << patient_column_for_header(normalise_csv_header(header));
    const bool any_column =
        std::any_of(columns.begin(), columns.end(), [](const QString& c) { return !c.isEmpty(); });

    // Checked whole before anything is stored.
    std::vector<ImportRow> ready;
    int data_rows = 0;
    // One-based position of the header row: with one blank row before it, first is at index 1,
    // line starts at 2 and the next row is reported as 3. Blank rows are counted as well, so the
    // numbers stay in step with the rows read.
    int line = static_cast<int>(first - rows.begin()) + 1;
    for (auto row = first + 1; row != rows.end(); ++row) {
        ++line;
        if (is_blank(*row))
            continue;
        ++data_rows;
        // This test also protects columns[i] below, which would run past its end on a longer row.
        // A shorter row is accepted, its missing columns simply left unset.
        if (row->size() > columns.size()) {
            result.errors << QStringLiteral("Ligne %1: %2 valeurs pour %3 colonnes")
                                 .arg(line)
                                 .arg(row->size())
                                 .arg(columns.size());
            continue;
        }
        Record data;
        for (qsizetype i = 0; i < row->size(); ++i) {
            const QString value = (*row)[i].trimmed();
            if (!columns[i].isEmpty() && !value.isEmpty())
                data.set(columns[i], value);
        }
        // Both names are required. Such a row only raises the skipped count and leaves no error
        // text, unlike a row with too many values.
        if (data.text(u"last_name").isEmpty() || data.text(u"first_name").isEmpty()) {
            ++result.skipped;
            continue;
        }
        ready.push_back({line, std::move(data)});
    }
    // Tested before the names: with no known column no row can have a name, and the next refusal
    // would hide the real cause. A file with headers but no data rows is not refused.
    if (data_rows > 0 && !any_column)
        throw refused_file(QStringLiteral("Aucune colonne du fichier ne correspond a un champ patient : "
                                          "rien n'a ete importe."),
                           headers);
    // Refuses only when every data row lacked a name. With three data rows, two skipped and one
    // too long, 2 differs from 3, so the result is returned with its counts and its error.
    if (data_rows > 0 && result.skipped == data_rows)
        throw refused_file(QStringLiteral("Aucune ligne du fichier n'a de nom et de prenom : rien n'a ete "
                                          "importe."),
                           headers);

    const QString table = QStringLiteral("patients");
    const int total = static_cast<int>(ready.size());
    // Opened only once the whole file has been checked, so a refused file never takes write
    // access.
    Connection conn(Access::Write);
    for (int done = 0; done < total; ++done) {
        const ImportRow& row = ready[static_cast<std::size_t>(done)];
        try {
            save_record(conn, table, row.data, std::nullopt);
            ++result.inserted;
        } catch (const Error& e) {
            // A refused row leaves the transaction open; a failure that
            // ended it (a full disk, a lost lock) ends the import.
            if (sqlite3_get_autocommit(conn.handle()))
                throw;
            result.errors << QStringLiteral("Ligne %1: %2").arg(row.line).arg(e.message());
        }
        // Called for refused rows too, so the count reaches total; at that point the rows are not
        // yet committed.
        if (progress)
            progress(done + 1, total);
    }
    conn.commit();
    return result;
}

} // namespace db
