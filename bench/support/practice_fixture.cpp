/*
 * Fills a database with an invented medical practice, keeps it in a dated cache and gives
 * benchmarks their own copies of it. Data moves in stages: generate_practice writes a home folder,
 * cached_practice keeps the result for the day, shared_home copies it once per process, and
 * FreshPractice copies that copy again for benchmarks that change data. The stages share the
 * process-wide db::home_root: cached_practice and FreshPractice put the earlier root back, while
 * generate_practice and use_practice_home leave the new one in place. The rows come from one
 * seeded generator, so the order of the draws is part of the result.
 */
#include "support/practice_fixture.h"

#include "core/error.h"
#include "database/connection.h"
#include "database/medications.h"
#include "database/paths.h"
#include "database/schema.h"
#include "database/users.h"
#include "utils/clock.h"
#include "utils/constants.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>

#include <unistd.h>

namespace bench {
namespace {

// Entries of these lists are chosen by a drawn index, so adding, removing or reordering one
// changes the generated rows although the seed is the same. A practice already cached today is
// reused whatever the lists say, unless kPracticeVersion, which is part of its folder name,
// changes too.
const QStringList kLastNames = {
    "Benali",   "Bouzid",     "Belkacem", "Haddad",    "Mansouri",  "Brahimi",   "Khelifi",  "Saidi",
    "Boudiaf",  "Cherif",     "Djebbar",  "Ferhat",    "Guerroudj", "Hamidi",    "Kaci",     "Lounes",
    "Meziane",  "Nacer",      "Ouali",    "Rahmani",   "Slimani",   "Tahar",     "Yahiaoui", "Zerrouki",
    "Amrani",   "Bensalem",   "Chaouch",  "Derradji",  "Fodil",     "Ghezali",   "Hadjadj",  "Ikhlef",
    "Laib",     "Mebarki",    "Nedjar",   "Oukaci",    "Rezig",     "Sahraoui",  "Touati",   "Zitouni",
    "Martin",   "Bernard",    "Dubois",   "Thomas",    "Robert",    "Richard",   "Petit",    "Durand",
    "Leroy",    "Moreau",     "Simon",    "Laurent",   "Lefebvre",  "Michel",    "Garcia",   "David",
    "Bertrand", "Roux",       "Vincent",  "Fournier",  "Morel",     "Girard",    "Andre",    "Mercier",
    "Dupont",   "Lambert",    "Bonnet",   "Francois",  "Martinez",  "Legrand",   "Garnier",  "Faure",
    "Rousseau", "Blanc",      "Guerin",   "Muller",    "Henry",     "Roussel",   "Nicolas",  "Perrin",
    "Benyahia", "Boumediene", "Chikhi",   "Dahmani",   "Elhadi",    "Ferroukhi", "Ghoul",    "Hamdi",
    "Idir",     "Khaldi",     "Larbi",    "Mokrani",   "Namane",    "Ouadah",    "Rebai",    "Sellami",
    "Tebboune", "Yousfi",     "Zemmouri", "Aït Ahmed", "Bélaïd",    "Chérifi",   "Djeddi",   "Éméri"};

const QStringList kFirstNames = {
    "Mohamed", "Ahmed",    "Amine",    "Yacine",   "Karim",  "Sofiane", "Rachid",  "Mourad",   "Nabil",
    "Samir",   "Walid",    "Bilal",    "Ilyes",    "Anis",   "Hamza",   "Omar",    "Youcef",   "Abdelkader",
    "Fatima",  "Amina",    "Khadija",  "Nadia",    "Samia",  "Lina",    "Sarah",   "Meriem",   "Yasmine",
    "Imane",   "Amel",     "Souad",    "Nawel",    "Lamia",  "Houda",   "Nour",    "Rym",      "Dounia",
    "Jean",    "Pierre",   "Michel",   "Philippe", "Alain",  "Nicolas", "Julien",  "Thomas",   "Antoine",
    "Marie",   "Nathalie", "Isabelle", "Sophie",   "Claire", "Camille", "Julie",   "Emma",     "Léa",
    "Chloé",   "Inès",     "Zoé",      "Élodie",   "Hélène", "Aurélie", "Mélanie", "Céline",   "Gaël",
    "Jérôme",  "Rémi",     "Noël",     "Anaïs",    "Loïc",   "Maël",    "Ibrahim", "Mustapha", "Redouane",
    "Fayçal",  "Chahinez", "Dalila",   "Farida",   "Ghania", "Hakim",   "Kamel",   "Lyes"};

const QStringList kCities = {"Alger",   "Oran",   "Constantine", "Annaba", "Blida",      "Batna", "Setif",
                             "Tlemcen", "Bejaia", "Tizi Ouzou",  "Biskra", "Mostaganem", "Chlef", "Skikda"};

const QStringList kReasons = {"Fievre",           "Toux",           "Douleurs abdominales", "Cephalees",
                              "Controle tension", "Suivi diabete",  "Certificat medical",   "Lombalgie",
                              "Angine",           "Renouvellement", "Vaccination",          "Bilan annuel",
                              "Gastro-enterite",  "Asthme",         "Douleur thoracique"};

const QStringList kDiagnoses = {"Rhinopharyngite",    "Bronchite aigue", "HTA essentielle",
                                "Diabete type 2",     "Gastrite",        "Angine erythemateuse",
                                "Lombalgie commune",  "Migraine",        "Otite moyenne",
                                "Infection urinaire", "Etat grippal",    ""};

const QStringList kMedicationBases = {
    "Paracetamol",   "Amoxicilline",  "Ibuprofene",        "Metformine",     "Amlodipine",    "Omeprazole",
    "Losartan",      "Atorvastatine", "Azithromycine",     "Ciprofloxacine", "Diclofenac",    "Salbutamol",
    "Levothyroxine", "Aspirine",      "Bisoprolol",        "Gliclazide",     "Prednisolone",  "Cetirizine",
    "Loratadine",    "Esomeprazole",  "Furosemide",        "Spironolactone", "Tramadol",      "Codeine",
    "Clopidogrel",   "Ramipril",      "Insuline glargine", "Doxycycline",    "Metronidazole", "Fluconazole",
    "Ranitidine",    "Domperidone",   "Simvastatine",      "Captopril",      "Nifedipine"};
const QStringList kForms = {"comprime", "gelule", "sirop", "sachet", "injectable", "suppositoire", "creme"};
const QStringList kStrengths = {"5 mg",   "10 mg",  "20 mg",  "40 mg", "50 mg", "100 mg",
                                "250 mg", "500 mg", "850 mg", "1 g",   "2 g",   "125 mg/5 ml"};
const QStringList kFrequencies = {"1 fois par jour", "2 fois par jour", "3 fois par jour",
                                  "le soir",         "matin et soir",   "si douleur"};
const QStringList kDurations = {"5 jours", "7 jours", "10 jours", "1 mois", "3 mois"};

// The source of all random values in the practice. Each call advances the one engine, so an extra
// draw anywhere shifts every value drawn after it. The standard fixes the engine's sequence but
// leaves the distributions' mapping to the library, so another standard library may produce other
// rows from the same seed.
class Dice {
public:
    explicit Dice(std::uint64_t seed)
        : m_rng(seed) {}
    // Both ends are included, and lo must not exceed hi: the distribution is undefined otherwise.
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    // Uses up one draw whatever the outcome; p is the expected share of true results, so 0.3 means
    // about three in ten.
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_rng) < p; }
    // The list must not be empty, since the range would then run from 0 to -1. The result refers
    // into the list and lives no longer than it does.
    const QString& pick(const QStringList& list) {
        return list[between(0, static_cast<int>(list.size()) - 1)];
    }
    // Makes one draw per digit and returns text, so leading zeros survive: digits(2) can give 07.
    QString digits(int n) {
        QString out;
        for (int i = 0; i < n; ++i)
            out += QChar(u'0' + between(0, 9));
        return out;
    }
    // The first arg() fills %1 with 5, 6 or 7, then the four-argument form fills the remaining
    // places in one pass, giving for example 0612 34 56 78.
    QString phone() {
        return QStringLiteral("0%1%2 %3 %4 %5")
            .arg(between(5, 7))
            .arg(digits(2), digits(2), digits(2), digits(2));
    }

private:
    std::mt19937_64 m_rng;
};

// Adds a drawn working-hours time to the day, from 08:00:00 to just before 19:00:00, with six
// digits of fraction: 2025-03-02T09:05:07.000042. The zero padding keeps the stamps in time order
// when they are compared as text. Each call costs four draws.
QString stamp(const QDate& d, Dice& dice) {
    return d.toString(Qt::ISODate) + QStringLiteral("T%1:%2:%3.%4")
                                         .arg(dice.between(8, 18), 2, 10, QChar(u'0'))
                                         .arg(dice.between(0, 59), 2, 10, QChar(u'0'))
                                         .arg(dice.between(0, 59), 2, 10, QChar(u'0'))
                                         .arg(dice.between(0, 999999), 6, 10, QChar(u'0'));
}

// Turns minutes since midnight into a clock time: 495 is 8 hours and 15 minutes, hence 08:15.
QString hhmm(int minutes) {
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QChar(u'0'))
        .arg(minutes % 60, 2, 10, QChar(u'0'));
}

// The catalogue starts from the medication list the program ships, found
// by its place in the sources rather than beside the running binary: every
// binary makes the same practice.
void seed_database_with_shipped_medications() {
    const QString folder = QStringLiteral(CALVENOR_SHIPPED_MEDICATIONS_DIR);
    QFile list(QDir(folder).filePath(QStringLiteral("nomenclature_data.json")));
    if (!list.open(QIODevice::ReadOnly))
        throw db::Error(QStringLiteral("cannot read the shipped medication list %1").arg(list.fileName()));
    // Counted before seeding, to be compared with the table afterwards. The comparison expects one
    // row per entry of the top-level array, so an entry that gave no row, or two, would stop the
    // generation.
    const qsizetype shipped = QJsonDocument::fromJson(list.readAll()).array().size();
    // The seed folders are a setting of the whole process: they are narrowed to this one folder
    // for init_database alone and put back on both the normal and the failing path.
    const QStringList previous = db::medication_seed_dirs();
    db::set_medication_seed_dirs({folder});
    try {
        db::init_database();
    } catch (...) {
        db::set_medication_seed_dirs(previous);
        throw;
    }
    db::set_medication_seed_dirs(previous);
    db::Connection conn(db::Access::Read);
    // Holds only for a home whose catalogue was empty: a database filled by an earlier run also
    // has the generated variants and would fail the comparison.
    if (conn.scalar("SELECT COUNT(*) FROM medications").to_int() != shipped)
        throw db::Error(QStringLiteral("the catalogue was not seeded from %1").arg(list.fileName()));
}

} // namespace

// Expects a home without a database and leaves db::home_root pointing at it, so a caller that
// needs the earlier root has to save and restore it. The sections run in order of dependency:
// patients need the convention ids, and the later tables need the patient ids. The schema and the
// default user are made before the writing connection opens.
void generate_practice(const QString& home_root, const PracticeSize& size) {
    db::set_home_root(home_root);
    seed_database_with_shipped_medications();
    db::create_default_user();

    // One generator serves all sections below, so a change in an early section also alters the
    // rows of the later ones.
    Dice dice(20250101);
    // Read once, so that a run that passes midnight still places its dates around a single day.
    const QDate today = utils::today();
    // With offsets from 0 to 3650 both included, a drawn day can be any of 3651, from this one up
    // to and including today.
    const QDate first_day = today.addDays(-3650);
    const auto day_in_decade = [&] { return first_day.addDays(dice.between(0, 3650)); };

    db::Connection conn(db::Access::Write);
    // A negative cache_size is a number of KiB in SQLite: 262,144 KiB is 256 MiB of page cache for
    // this connection.
    conn.exec("PRAGMA cache_size = -262144");

    // Medications: the seeds, then strength and form variants up to the total.
    qint64 medications = conn.scalar("SELECT COUNT(*) FROM medications").to_int();
    {
        db::Statement st = conn.prepare("INSERT INTO medications (name, generic_name, category, form, "
                                        "dosages) VALUES (?1, ?2, ?3, ?4, ?5)");
        // The target counts the shipped rows too, so nothing is added when they already reach it.
        // The index i starts at 0 apart from that count and drives the names alone.
        for (int i = 0; medications < size.medications; ++i, ++medications) {
            // Base and form together repeat after 35 x 7 = 245 rows, strengths after 12 and
            // laboratories after 97. These lengths share no factor, so names stay distinct for 245
            // x 12 x 97 = 285,180 rows. For i = 100 the indexes are 30, 2, 4 and 3: Ranitidine 50
            // mg sirop Lab3. A list of another length can shorten that cycle.
            const QString& base = kMedicationBases[i % kMedicationBases.size()];
            const QString& form = kForms[(i / kMedicationBases.size()) % kForms.size()];
            const QString& strength = kStrengths[i % kStrengths.size()];
            st.bind({QStringLiteral("%1 %2 %3 Lab%4").arg(base, strength, form).arg(i % 97), base,
                     QStringLiteral("Generique"), form, strength})
                .run();
        }
    }

    // Keeps the new ids for the patients below, which pick one with a fixed range of 0 to 3: the
    // number of conventions and that range have to change together.
    std::vector<qint64> conventions;
    {
        db::Statement st = conn.prepare("INSERT INTO conventions (entity_name, entity_type, discount_type, "
                                        "discount_percent, created_at) VALUES (?1, ?2, ?3, ?4, ?5)");
        const std::pair<const char*, const char*> names[] = {{"CNAS", "Caisse"},
                                                             {"CASNOS", "Caisse"},
                                                             {"Mutuelle Sonatrach", "Mutuelle"},
                                                             {"AXA Algerie", "Assurance"}};
        for (const auto& [name, type] : names) {
            // The size is read before the new id is pushed, so it is the index of the current row:
            // the first and third get percentage, the second and fourth fixed_prices.
            st.bind({name, type, conventions.size() % 2 ? "fixed_prices" : "percentage", 20.0,
                     stamp(today, dice)})
                .run();
            conventions.push_back(conn.last_insert_id());
        }
    }

    const QStringList& wilayas = constants::WILAYAS;
    const QStringList genders = {QStringLiteral("Masculin"), QStringLiteral("Feminin")};
    // A copy, unlike the wilayas, because the blank choice is taken out of it: whether a patient
    // has a blood group is decided by the 0.5 chance below, and a blank pick would lower that
    // share.
    QStringList blood_groups = constants::BLOOD_GROUPS;
    blood_groups.removeAll(QString());
    {
        db::Statement st = conn.prepare(
            "INSERT INTO patients (first_name, last_name, gender, birth_date, birth_place, ssn, blood_group, "
            "address, city, wilaya, phone, mobile, email, occupation, allergies, medical_history, "
            "is_archived, "
            "convention_id, created_at, updated_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, "
            "?20)");
        for (int i = 0; i < size.patients; ++i) {
            const QString first = dice.pick(kFirstNames);
            const QString last = dice.pick(kLastNames);
            // Days stop at 28 so that each month, February included, gives a valid date; an
            // invalid QDate would print as an empty string.
            const QDate born(dice.between(1930, 2024), dice.between(1, 12), dice.between(1, 28));
            const QString created = stamp(day_in_decade(), dice);
            // The braces evaluate left to right, so the draws follow the order of the columns. A
            // field that is left out skips the draws of its value: a missing phone saves nine.
            // Changing one probability therefore changes the patients that follow as well.
            st.bind({first,
                     last,
                     dice.pick(genders),
                     dice.chance(0.9) ? born.toString(Qt::ISODate) : QString(),
                     dice.chance(0.6) ? dice.pick(kCities) : QString(),
                     dice.chance(0.7) ? dice.digits(12) : QString(),
                     dice.chance(0.5) ? dice.pick(blood_groups) : QString(),
                     QStringLiteral("%1 rue des Freres %2")
                         .arg(dice.between(1, 200))
                         .arg(dice.pick(kLastNames)),
                     dice.pick(kCities),
                     dice.pick(wilayas),
                     dice.chance(0.4) ? dice.phone() : QString(),
                     dice.chance(0.9) ? dice.phone() : QString(),
                     dice.chance(0.3) ? QStringLiteral("%1.%2@mail.dz").arg(first.toLower(), last.toLower())
                                      : QString(),
                     QString(),
                     dice.chance(0.1) ? QStringLiteral("Penicilline") : QString(),
                     dice.chance(0.2) ? QStringLiteral("HTA") : QString(),
                     dice.chance(0.02) ? 1 : 0,
                     dice.chance(0.05) ? db::Value(conventions[dice.between(0, 3)]) : db::Value(),
                     created,
                     created})
                .run();
        }
    }
    const qint64 first_patient = conn.scalar("SELECT MIN(id) FROM patients").to_int();
    // Adds an offset to the smallest id instead of looking one up, which relies on the patient ids
    // being consecutive. With a first id of 1 and 50,000 patients it gives 1 to 50,000. There must
    // be at least one patient.
    const auto any_patient = [&] { return first_patient + dice.between(0, size.patients - 1); };

    {
        db::Statement st = conn.prepare(
            "INSERT INTO appointments (patient_id, appointment_date, start_time, end_time, duration, "
            "appointment_type, reason, status, created_at, updated_at) "
            "VALUES (?1, ?2, ?3, ?4, 15, 'consultation', ?5, ?6, ?7, ?7)");
        // Repeated entries act as weights: three past appointments in four are completed. The
        // payment lists of the invoices work the same way.
        const QStringList past = {"completed", "completed", "completed", "cancelled"};
        for (int i = 0; i < size.appointments; ++i) {
            // A tenth of them in the coming month, the rest over the decade.
            const QDate day = dice.chance(0.1) ? today.addDays(dice.between(0, 30)) : day_in_decade();
            // Starts fall on quarter hours: slot 0 is 08:00 and slot 39 is 480 + 585 = 1065
            // minutes, or 17:45, so the last appointment ends at 18:00. Nothing keeps two
            // appointments from drawing the same slot.
            const int start = 8 * 60 + 15 * dice.between(0, 39);
            // Only days strictly before today get a finished status; today's appointments stay
            // scheduled, whichever branch drew the day. The last value is bound once and serves
            // both created_at and updated_at through ?7.
            st.bind({any_patient(), day.toString(Qt::ISODate), hhmm(start), hhmm(start + 15),
                     dice.pick(kReasons), day < today ? dice.pick(past) : QStringLiteral("scheduled"),
                     stamp(day.addDays(-7), dice)})
                .run();
        }
    }

    // Two parallel lists: the same index gives an act and its price. The acts are not inserted
    // here, so they must be in the table already, and there must be at least two, since the
    // consultations use index 0 and then draw from 1 upwards. Ordering by id keeps index 0 on the
    // same act.
    std::vector<qint64> act_ids;
    std::vector<double> act_prices;
    for (const auto& r : conn.query("SELECT id, default_price FROM medical_acts ORDER BY id")) {
        act_ids.push_back(r.integer(u"id"));
        act_prices.push_back(r.real(u"default_price"));
    }
    {
        db::Statement consult =
            conn.prepare("INSERT INTO consultations (patient_id, consultation_date, reason, symptoms, "
                         "clinical_exam, diagnosis, "
                         "treatment, weight, height, systolic_bp, diastolic_bp, heart_rate, temperature, "
                         "created_at, updated_at) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?14)");
        db::Statement act = conn.prepare(
            "INSERT INTO consultation_acts (consultation_id, act_id, price) VALUES (?1, ?2, ?3)");
        db::Statement vitals = conn.prepare("INSERT INTO vitals (patient_id, consultation_id, "
                                            "measurement_date, weight, height, bmi, systolic_bp, "
                                            "diastolic_bp, heart_rate, temperature, created_at) "
                                            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
        for (int i = 0; i < size.consultations; ++i) {
            const qint64 patient = any_patient();
            const QDate day = day_in_decade();
            const QString created = stamp(day, dice);
            // Drawn in tenths and divided, which gives one decimal: 450 to 1100 becomes 45.0 to
            // 110.0. The temperature is made the same way.
            const double weight = dice.between(450, 1100) / 10.0;
            const double height = dice.between(150, 195);
            const int sys = dice.between(100, 170), dia = dice.between(60, 100), hr = dice.between(55, 110);
            const double temp = dice.between(360, 395) / 10.0;
            consult
                .bind({patient, day.toString(Qt::ISODate), dice.pick(kReasons), QStringLiteral("RAS"),
                       QStringLiteral("Examen clinique sans particularite"), dice.pick(kDiagnoses),
                       QStringLiteral("Traitement symptomatique"), weight, height, sys, dia, hr, temp,
                       created})
                .run();
            // Read before the next insert, because the acts and vitals below are inserted on the
            // same connection and would replace the last id.
            const qint64 id = conn.last_insert_id();
            act.bind({id, act_ids[0], act_prices[0]}).run();
            // About a third act row per consultation on average on top of the first: the index
            // starts at 1, so an added act is never the one already billed at index 0.
            if (dice.chance(0.3)) {
                const int k = dice.between(1, static_cast<int>(act_ids.size()) - 1);
                act.bind({id, act_ids[k], act_prices[k]}).run();
            }
            // The vitals repeat the consultation's own measurements instead of drawing new ones,
            // so both tables agree. Height is in centimetres, and dividing its square by 10,000
            // gives square metres: 70 kg at 175 cm is 70 / 3.0625 = 22.857, which times ten rounds
            // to 229 and is stored as 22.9.
            if (dice.chance(0.6))
                vitals
                    .bind({patient, id, day.toString(Qt::ISODate), weight, height,
                           std::round(weight / (height * height / 10000.0) * 10.0) / 10.0, sys, dia, hr, temp,
                           created})
                    .run();
        }
    }

    {
        db::Statement header =
            conn.prepare("INSERT INTO prescriptions (patient_id, prescription_date, notes, "
                         "created_at) VALUES (?1, ?2, '', ?3)");
        db::Statement line =
            conn.prepare("INSERT INTO prescription_items (prescription_id, medication_name, dosage, form, "
                         "frequency, duration, "
                         "quantity, sort_order) VALUES (?1, ?2, ?3, ?4, ?5, ?6, '1 boite', ?7)");
        for (int i = 0; i < size.prescriptions; ++i) {
            const QDate day = day_in_decade();
            header.bind({any_patient(), day.toString(Qt::ISODate), stamp(day, dice)}).run();
            // Taken before the three lines are inserted, as they all need the id of this header.
            // Their sort_order runs from 0 to 2.
            const qint64 id = conn.last_insert_id();
            for (int k = 0; k < 3; ++k)
                line.bind({id, dice.pick(kMedicationBases), dice.pick(kStrengths), dice.pick(kForms),
                           dice.pick(kFrequencies), dice.pick(kDurations), k})
                    .run();
        }
    }

    {
        // Numbers run through each year in date order, as the program gives them.
        std::vector<QDate> days(static_cast<std::size_t>(size.invoices));
        // All days are drawn before the first insert, since numbering in date order needs them
        // sorted. The patient, amount and status are drawn afterwards, in the sorted order.
        for (auto& d : days)
            d = day_in_decade();
        std::sort(days.begin(), days.end());
        std::map<int, qint64> sequence;
        db::Statement st =
            conn.prepare("INSERT INTO invoices (invoice_number, patient_id, invoice_date, act_code, "
                         "act_description, base_amount, "
                         "total_amount, patient_share, payment_method, payment_status, created_at) "
                         "VALUES (?1, ?2, ?3, 'C', 'Consultation', ?4, ?4, ?4, ?5, ?6, ?7)");
        const QStringList methods = {"cash", "cash", "cash", "card", "cnas"};
        const QStringList statuses = {"paid", "paid", "paid", "pending", "partial"};
        for (const QDate& day : days) {
            // A year seen for the first time starts from 0 in the map, so its first invoice is
            // number 1.
            const qint64 n = ++sequence[day.year()];
            // The 42nd invoice of 2025 becomes F202500042. Five digits is a minimum:
            // rightJustified does not cut here, so invoice 100,000 of a year would simply be one
            // character longer.
            const QString number =
                u'F' + QString::number(day.year()) + QString::number(n).rightJustified(5, u'0');
            st.bind({number, any_patient(), day.toString(Qt::ISODate), dice.chance(0.8) ? 1500.0 : 2000.0,
                     dice.pick(methods), dice.pick(statuses), stamp(day, dice)})
                .run();
        }
    }

    {
        // Certificates, letters and reports of about 2 kB: a paragraph
        // template filled for the patient, repeated to the size.
        const QStringList types = {"certificate", "sick_leave", "referral", "report",
                                   "aptitude",    "bilan",      "other"};
        const QString paragraph = QStringLiteral(
            "Je soussigne, Docteur en medecine, certifie avoir examine ce jour le patient %1 et "
            "constate %2. L'etat de sante necessite un suivi regulier, un traitement adapte et un "
            "controle dans les meilleurs delais. Certificat remis a l'interesse pour servir et valoir "
            "ce que de droit. ");
        db::Statement st =
            conn.prepare("INSERT INTO documents (patient_id, document_type, title, content, created_at) "
                         "VALUES (?1, ?2, ?3, ?4, ?5)");
        for (int i = 0; i < size.documents; ++i) {
            const QString type = dice.pick(types);
            const QString name = dice.pick(kFirstNames) + u' ' + dice.pick(kLastNames);
            QString content;
            // Whole paragraphs are added until the text has at least 2000 characters, so it ends
            // on a complete sentence and runs over by less than one paragraph.
            while (content.size() < 2000)
                content += paragraph.arg(name, dice.pick(kDiagnoses).isEmpty() ? QStringLiteral("un bon etat")
                                                                               : dice.pick(kDiagnoses));
            st.bind({any_patient(), type, constants::label_for(constants::DOCUMENT_TYPES, type), content,
                     stamp(day_in_decade(), dice)})
                .run();
        }
    }
    // The only commit of the practice. An exception above skips it, and cached_practice then
    // deletes the half-built folder.
    conn.commit();
}

PracticeSize practice_size(int scale) {
    PracticeSize size;
    // Multiplying each listed count keeps the proportions between tables, so a patient has as many
    // consultations on average at scale 4 as at 1. A count added to PracticeSize has to be listed
    // here, or it stays at its default.
    for (int* count : {&size.patients, &size.consultations, &size.prescriptions, &size.invoices,
                       &size.appointments, &size.documents, &size.medications})
        *count *= scale;
    return size;
}

// The variable is read on the first call and kept, so the scale cannot change during a run. Unset
// or empty means 1; any other value outside the range ends the process instead of quietly
// measuring a different size.
int bench_scale() {
    static const int scale = [] {
        const QByteArray text = qgetenv("CALVENOR_BENCH_SIZE");
        if (text.isEmpty())
            return 1;
        bool number = false;
        const int value = text.toInt(&number);
        if (!number || value < 1 || value > 16) {
            std::fprintf(stderr, "CALVENOR_BENCH_SIZE must be a whole number from 1 to 16, not \"%s\"\n",
                         text.constData());
            std::exit(2);
        }
        return value;
    }();
    return scale;
}

// Returns the path of the database file, not of its folder, and leaves db::home_root as it found
// it. The first call of a day can take long, since it generates the practice.
QString cached_practice(int scale) {
    // Every date of the practice is placed around the day it is made
    // (today's appointments, this month's consultations): a cache of another
    // day would measure another practice, so each day gets its own and the
    // older ones of that version and scale go.
    const QDir root(QString::fromLatin1(kPracticeCacheRoot));
    const QString name = QStringLiteral("%1-size%2").arg(QLatin1String(kPracticeVersion)).arg(scale);
    const QString dated = name + QLatin1Char('-') + utils::today().toString(Qt::ISODate);
    const QString cache = root.filePath(dated);
    const QString cached_db = QDir(cache).filePath(QStringLiteral("DrCalvenor/calvenor.db"));
    // The file's presence is enough to show a finished practice, because the folder gets this name
    // only by the rename below, after generation has succeeded. Older days are not cleaned up on
    // this path.
    if (QFileInfo::exists(cached_db))
        return cached_db;
    // The process id lets two runs build at once without mixing files. The folder sits beside the
    // final one, so the rename needs no copying. What a stopped run with the same id may have left
    // is removed first.
    const QString building = cache + QStringLiteral(".building-%1").arg(QCoreApplication::applicationPid());
    QDir(building).removeRecursively();
    QDir().mkpath(building);
    const QString previous_root = db::home_root();
    try {
        generate_practice(building, practice_size(scale));
    } catch (...) {
        db::set_home_root(previous_root);
        QDir(building).removeRecursively();
        throw;
    }
    db::set_home_root(previous_root);
    if (!QDir().rename(building, cache))
        QDir(building).removeRecursively(); // another run got there first
    // The dash after the escaped name and the anchors limit the match: cleaning up size1 leaves
    // size16 alone, and a folder with a .building suffix does not match, so a run in progress
    // keeps its files.
    static const QRegularExpression kOtherDay(
        QStringLiteral("^%1-\\d{4}-\\d{2}-\\d{2}$").arg(QRegularExpression::escape(name)));
    for (const QString& entry : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (entry != dated && kOtherDay.match(entry).hasMatch())
            QDir(root.filePath(entry)).removeRecursively();
    return cached_db;
}

namespace {

// Copies a file and writes it to the disk: left in the system's cache, a
// gigabyte of unwritten pages would be flushed by the first commit that
// syncs the file, inside some benchmark's timing.
void copy_to_disk(const QString& from, const QString& to) {
    QFile copy(to);
    // The order of the tests matters: QFile::copy refuses an existing target, and opening for
    // writing would create it. The target must therefore be new. The file is opened afterwards
    // only to get a descriptor for fsync.
    if (!QFile::copy(from, to) || !copy.open(QIODevice::ReadWrite) || ::fsync(copy.handle()) != 0)
        throw db::Error(QStringLiteral("cannot copy %1 to %2").arg(from, to));
}

// Copies a database file with its write-ahead journal, when it has one.
void copy_database(const QString& from, const QString& home) {
    const QString data = QDir(home).filePath(QStringLiteral("DrCalvenor"));
    QDir().mkpath(data);
    const QString to = QDir(data).filePath(QStringLiteral("calvenor.db"));
    copy_to_disk(from, to);
    // Committed rows may still be only in the journal, and the copy would lack them without it.
    // SQLite finds the journal by the database's name, so it is renamed to match. Nothing may
    // write to the source between the two copies.
    if (QFileInfo::exists(from + QStringLiteral("-wal")))
        copy_to_disk(from + QStringLiteral("-wal"), to + QStringLiteral("-wal"));
}

// This run's copy that the reading benchmarks share.
QTemporaryDir& shared_home() {
    // The static makes the copy on the first call and keeps it until the process ends normally,
    // when QTemporaryDir deletes the folder. If the initializer throws, the next call tries again.
    static const std::unique_ptr<QTemporaryDir> home = [] {
        auto dir = std::make_unique<QTemporaryDir>();
        copy_database(cached_practice(bench_scale()), dir->path());
        const QString previous_root = db::home_root();
        // init_database works on the current root, so the root is switched for that call; any
        // upgrade goes into this copy and leaves the cached file as it was.
        db::set_home_root(dir->path());
        // As every start does: a cached practice from before a schema
        // upgrade gets its new indexes and columns here, outside any
        // measurement, once for the run.
        db::init_database();
        db::set_home_root(previous_root);
        return dir;
    }();
    return *home;
}

} // namespace

// Leaves the root on the shared copy without restoring the earlier one. Callers should only read:
// a change would be seen by later benchmarks and carried into each copy FreshPractice makes.
void use_practice_home() {
    db::set_home_root(shared_home().path());
}

// The earlier root is saved in the initializer, before renew() replaces it.
FreshPractice::FreshPractice()
    : m_previous_root(db::home_root()) {
    renew();
}

// The body runs before the members are destroyed, so the root has left the temporary folder by the
// time that folder is deleted. Nested objects must end in reverse order, or a root that is already
// gone would come back.
FreshPractice::~FreshPractice() {
    db::set_home_root(m_previous_root);
}

// Gives an unchanged practice again after a benchmark has modified its copy. Connections to the
// old copy should be closed first, since its folder is deleted. The root saved by the constructor
// is not touched, so repeated calls still end with the original one. The first use in a process
// may have to generate the practice, which belongs outside a measurement.
void FreshPractice::renew() {
    const QString shared = QDir(shared_home().path()).filePath(QStringLiteral("DrCalvenor/calvenor.db"));
    m_home.reset(); // the old copy goes first: a large practice is a gigabyte
    m_home = std::make_unique<QTemporaryDir>();
    copy_database(shared, m_home->path());
    db::set_home_root(m_home->path());
}

// Valid until the next renew(), which moves the practice to another folder.
QString FreshPractice::home() const {
    return m_home->path();
}

} // namespace bench
