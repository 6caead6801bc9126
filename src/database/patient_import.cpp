#include "database/patient_import.h"

#include "database/connection.h"
#include "database/patients.h"
#include "database/text_fold.h"
#include "utils/csv.h"

#include <QHash>

#include <exception>

namespace db {

QString match_type(const Record& stored, const QString& birth_date, const QString& birth_place,
                   const QString& blood_group, const QString& gender) {
    const QString homonym = QStringLiteral("homonyme");
    const auto both_filled = [](const QString& a, const QString& b) { return !a.isEmpty() && !b.isEmpty(); };
    const QString stored_date = stored.text(u"birth_date");
    if (both_filled(birth_date, stored_date) && birth_date != stored_date)
        return homonym;
    const QString stored_place = stored.text(u"birth_place");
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

Records find_duplicates_or_homonyms(const QString& last_name, const QString& first_name,
                                    const QString& birth_date, const QString& birth_place,
                                    const QString& blood_group, const QString& gender) {
    // Names are folded in SQL, so no index serves the test: the id scan over
    // the covering name index reads far fewer pages than the table.
    static constexpr std::string_view kSameNames =
        "SELECT * FROM patients WHERE id IN (SELECT id FROM patients INDEXED BY idx_patients_name "
        "WHERE fold(last_name) = ?1 AND fold(first_name) = ?2) AND is_archived = 0";
    Connection conn(Access::Read);
    Records matches =
        conn.query(kSameNames, {fold_case(last_name.trimmed()), fold_case(first_name.trimmed())});
    for (Record& m : matches)
        m.set(QStringLiteral("_match_type"), match_type(m, birth_date, birth_place, blood_group, gender));
    return matches;
}

QString normalise_csv_header(const QString& header) {
    return fold_case(header.trimmed()).replace(u' ', u'_');
}

QString patient_column_for_header(const QString& normalised) {
    static const QHash<QString, QString> kAliases = {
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
    return kAliases.value(normalised);
}

namespace {
bool is_blank(const QStringList& row) {
    for (const QString& f : row)
        if (!f.trimmed().isEmpty())
            return false;
    return true;
}
} // namespace

PatientImportResult import_patients_csv(const QString& filepath) {
    const std::vector<QStringList> rows = utils::read_csv_file(filepath);
    PatientImportResult result;
    auto row = rows.begin();
    while (row != rows.end() && is_blank(*row))
        ++row;
    if (row == rows.end())
        return result;
    QStringList columns; // per header position; "" for an ignored header
    for (const QString& header : *row)
        columns << patient_column_for_header(normalise_csv_header(header));
    int line = static_cast<int>(row - rows.begin()) + 1;
    for (++row; row != rows.end(); ++row) {
        ++line;
        if (is_blank(*row))
            continue;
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
        if (data.text(u"last_name").isEmpty() || data.text(u"first_name").isEmpty()) {
            ++result.skipped;
            continue;
        }
        try {
            save_patient(data);
            ++result.inserted;
        } catch (const std::exception& e) {
            result.errors << QStringLiteral("Ligne %1: %2").arg(line).arg(QString::fromUtf8(e.what()));
        }
    }
    return result;
}

} // namespace db
