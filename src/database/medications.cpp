#include "database/medications.h"

#include "database/connection.h"
#include "database/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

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
    {"Amoxicilline", "Amoxicilline", "Antibiotique", "Gelule", "500mg,1g", "Allergie penicillines", "", "Diarrhee",
     "B", 0, "J01CA04"},
    {"Amoxicilline/Ac. clavulanique", "Amoxicilline + Acide clavulanique", "Antibiotique", "Comprime",
     "500mg/62.5mg,1g/125mg", "Allergie penicillines", "", "Diarrhee", "B", 0, "J01CR02"},
    {"Metformine", "Metformine", "Antidiabetique", "Comprime", "500mg,850mg,1000mg", "Insuffisance renale", "",
     "Troubles digestifs", "B", 0, "A10BA02"},
    {"Omeprazole", "Omeprazole", "IPP", "Gelule", "10mg,20mg,40mg", "", "", "", "C", 0, "A02BC01"},
    {"Amlodipine", "Amlodipine", "Antihypertenseur", "Comprime", "5mg,10mg", "", "", "Oedemes", "C", 0, "C08CA01"},
    {"Ramipril", "Ramipril", "IEC", "Comprime", "1.25mg,2.5mg,5mg,10mg", "Grossesse", "AINS", "Toux seche", "D", 0,
     "C09AA05"},
    {"Levothyroxine", "Levothyroxine", "Hormone thyroidienne", "Comprime", "25ug,50ug,75ug,100ug,125ug", "", "", "",
     "A", 0, "H03AA01"},
    {"Prednisolone", "Prednisolone", "Corticoide", "Comprime", "5mg,20mg", "", "", "Prise de poids", "C", 0,
     "H02AB06"},
    {"Salbutamol", "Salbutamol", "Bronchodilatateur", "Aerosol", "100ug/dose", "", "", "Tremblements", "C", 0,
     "R03AC02"},
    {"Tramadol", "Tramadol", "Antalgique opiode", "Gelule", "50mg,100mg", "Epilepsie", "IMAO, ISRS", "Nausees", "C",
     1, "N02AX02"},
    {"Bisoprolol", "Bisoprolol", "Beta-bloquant", "Comprime", "2.5mg,5mg,10mg", "Asthme, BAV", "", "Bradycardie",
     "C", 0, "C07AB07"},
    {"Furosemide", "Furosemide", "Diuretique", "Comprime", "20mg,40mg", "Hypovolemie", "", "Hypokaliemie", "C", 0,
     "C03CA01"},
    {"Pantoprazole", "Pantoprazole", "IPP", "Comprime", "20mg,40mg", "", "", "", "B", 0, "A02BC02"},
    {"Doliprane", "Paracetamol", "Antalgique", "Comprime", "500mg,1000mg", "", "", "", "A", 0, "N02BE01"},
    {"Spasfon", "Phloroglucinol", "Antispasmodique", "Comprime", "80mg", "", "", "", "A", 0, "A03AX12"},
    {"Augmentin", "Amoxicilline + Ac. clavulanique", "Antibiotique", "Comprime", "1g/125mg", "Allergie penicillines",
     "", "Diarrhee", "B", 0, "J01CR02"},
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
        insert.bind({json_text(row[0]), json_text(row[1]), json_text(row[2]), json_text(row[3]), json_text(row[4])})
            .run();
    }
}

void seed_builtin(Connection& conn) {
    Statement insert = conn.prepare(
        "INSERT INTO medications (name, generic_name, category, form, dosages, conditionnement, contraindications, "
        "interactions, side_effects, pregnancy_risk, is_generic, is_narcotic, atc_code) "
        "VALUES (?1, ?2, ?3, ?4, ?5, '', ?6, ?7, ?8, ?9, 0, ?10, ?11)");
    for (const auto& m : kBuiltin)
        insert
            .bind({m.name, m.generic_name, m.category, m.form, m.dosages, m.contraindications, m.interactions,
                   m.side_effects, m.pregnancy_risk, m.is_narcotic, m.atc_code})
            .run();
}
} // namespace

void set_medication_seed_dirs(const QStringList& dirs) { g_seed_dirs = dirs; }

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

} // namespace db
