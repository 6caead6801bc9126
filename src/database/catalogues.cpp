/*
 * Gives access to the reference lists of the program (acts, templates, preset prescriptions,
 * conventions) and to patients' vaccinations and standalone acts. Plain rows go through the shared
 * record helpers, which take the table name. Parents with child rows, such as a preset and its
 * lines or a convention and its prices, use the helpers that also take the child table and its
 * linking column. Queries that need a join, a filter or a special order are written out here.
 * Medical acts are deactivated rather than deleted, because other tables refer to them.
 */
#include "database/catalogues.h"

#include "database/connection.h"
#include "database/list_filter.h"

namespace db {
namespace {

// A list of a whole table, restricted to is_active = 1 when asked.
Records list_of(std::string_view all, std::string_view active, bool active_only) {
    // The caller supplies both complete statements, so no SQL is put together here; the two should
    // differ only in their is_active condition.
    Connection conn(Access::Read);
    return conn.query(active_only ? active : all);
}

} // namespace

// --- Medical acts ----------------------------------------------------------

Records get_medical_acts(bool active_only) {
    return list_of("SELECT * FROM medical_acts ORDER BY category, name",
                   "SELECT * FROM medical_acts WHERE is_active = 1 ORDER BY category, name", active_only);
}

qint64 save_medical_act(const Record& data, std::optional<qint64> act_id) {
    return save_record(QStringLiteral("medical_acts"), data, act_id);
}

void delete_medical_act(qint64 act_id) {
    // The row stays because get_convention_act_prices and get_standalone_acts reach it through
    // inner joins: without it, past acts and agreed prices would drop out of their lists. Active
    // lists and get_act_by_code no longer return it.
    static constexpr std::string_view kDeactivate = "UPDATE medical_acts SET is_active = 0 WHERE id = ?1";
    Connection conn(Access::Write);
    conn.execute(kDeactivate, {act_id});
    conn.commit();
}

std::optional<Record> get_act_by_code(const QString& code) {
    // A deactivated act does not answer to its code, so an active one with the same code is found
    // instead. If several active acts share a code, the lowest id wins.
    static constexpr std::string_view kByCode =
        "SELECT * FROM medical_acts WHERE code = ?1 AND is_active = 1 ORDER BY id LIMIT 1";
    Connection conn(Access::Read);
    return conn.query_one(kByCode, {code});
}

// --- Custom document templates ---------------------------------------------

Records get_custom_templates(const QString& category) {
    ListFilter filter;
    // An empty category does not restrict, so the list then holds the templates of every category.
    filter.add("category = ?", category);
    Connection conn(Access::Read);
    return conn.query(filter.sql("SELECT * FROM document_templates", "ORDER BY name"), filter.params());
}

std::optional<Record> get_custom_template(qint64 template_id) {
    return get_record(QStringLiteral("document_templates"), template_id);
}

qint64 save_custom_template(const Record& data, std::optional<qint64> template_id) {
    return save_record(QStringLiteral("document_templates"), data, template_id);
}

void delete_custom_template(qint64 template_id) {
    delete_record(QStringLiteral("document_templates"), template_id);
}

// --- Preset prescriptions --------------------------------------------------

Records get_flash_prescriptions(bool active_only) {
    return list_of("SELECT * FROM flash_prescriptions ORDER BY name",
                   "SELECT * FROM flash_prescriptions WHERE is_active = 1 ORDER BY name", active_only);
}

std::optional<Record> get_flash_prescription(qint64 flash_id) {
    return get_record(QStringLiteral("flash_prescriptions"), flash_id);
}

// Brings each line to the same eight columns before the preset and its lines are handed over in
// one call. Other keys of an item, such as an id or sort_order from a line read earlier, are
// dropped.
qint64 save_flash_prescription(const QString& name, const Records& items, std::optional<qint64> flash_id) {
    static const QStringList kLineColumns = {
        QStringLiteral("medication_name"), QStringLiteral("dosage"),      QStringLiteral("form"),
        QStringLiteral("route"),           QStringLiteral("frequency"),   QStringLiteral("duration"),
        QStringLiteral("quantity"),        QStringLiteral("instructions")};
    Records lines;
    lines.reserve(items.size());
    for (const Record& item : items) {
        Record line;
        for (const QString& column : kLineColumns) {
            // The test is for the key, not for its content: a route that is present but empty
            // stays empty. Only a missing route becomes "oral", and other missing columns become
            // empty text. An item holding just medication_name thus gets route "oral" and six
            // empty texts.
            if (item.contains(column))
                line.set(column, item[column]);
            else
                line.set(column, column == u"route" ? QStringLiteral("oral") : QString());
        }
        lines.push_back(std::move(line));
    }
    return save_with_children(QStringLiteral("flash_prescriptions"), {{QStringLiteral("name"), name}},
                              flash_id, QStringLiteral("flash_prescription_items"),
                              QStringLiteral("flash_id"), lines);
}

Records get_flash_prescription_items(qint64 flash_id) {
    // The id settles the order of lines that share a sort_order, so the list comes out the same
    // each time.
    static constexpr std::string_view kItems =
        "SELECT * FROM flash_prescription_items WHERE flash_id = ?1 ORDER BY sort_order, id";
    Connection conn(Access::Read);
    return conn.query(kItems, {flash_id});
}

void delete_flash_prescription(qint64 flash_id) {
    delete_with_children(QStringLiteral("flash_prescriptions"), flash_id,
                         QStringLiteral("flash_prescription_items"), QStringLiteral("flash_id"));
}

// --- Conventions -----------------------------------------------------------

Records get_conventions(bool active_only) {
    // french_name is not a collation built into SQLite: it has to be registered on the connection
    // that runs this query, or the statement fails to prepare.
    return list_of("SELECT * FROM conventions ORDER BY entity_name COLLATE french_name",
                   "SELECT * FROM conventions WHERE is_active = 1 ORDER BY entity_name COLLATE french_name",
                   active_only);
}

std::optional<Record> get_convention(qint64 convention_id) {
    return get_record(QStringLiteral("conventions"), convention_id);
}

qint64 save_convention(const Record& data, std::optional<qint64> convention_id) {
    return save_record(QStringLiteral("conventions"), data, convention_id);
}

void delete_convention(qint64 convention_id) {
    delete_with_children(QStringLiteral("conventions"), convention_id,
                         QStringLiteral("convention_act_prices"), QStringLiteral("convention_id"));
}

Records get_convention_act_prices(qint64 convention_id) {
    // There is no is_active condition on the act, so the price of a deactivated act is still
    // listed, with its name.
    static constexpr std::string_view kPrices =
        "SELECT cap.*, m.name AS act_name FROM convention_act_prices cap "
        "JOIN medical_acts m ON m.id = cap.act_id WHERE cap.convention_id = ?1 ORDER BY cap.id";
    Connection conn(Access::Read);
    return conn.query(kPrices, {convention_id});
}

void save_convention_act_prices(qint64 convention_id, const ActPrices& prices) {
    replace_act_prices(QStringLiteral("convention_act_prices"), QStringLiteral("convention_id"),
                       QStringLiteral("custom_price"), convention_id, prices);
}

// Saves the convention and its prices on one connection with one commit, which is reached only
// when both steps have succeeded. A failure while the prices are written therefore does not commit
// the convention alone.
qint64 save_convention_with_prices(const Record& data, const std::optional<ActPrices>& prices,
                                   std::optional<qint64> convention_id) {
    Connection conn(Access::Write);
    // The returned id is needed for the prices, since a new convention has none until it is saved.
    const qint64 id = save_record(conn, QStringLiteral("conventions"), data, convention_id);
    // No value means that the prices are left as they are. An empty set is still a value and goes
    // to replace_act_prices.
    if (prices)
        replace_act_prices(conn, QStringLiteral("convention_act_prices"), QStringLiteral("convention_id"),
                           QStringLiteral("custom_price"), id, *prices);
    conn.commit();
    return id;
}

// --- WhatsApp templates ----------------------------------------------------

Records get_whatsapp_templates(bool active_only) {
    return list_of("SELECT * FROM whatsapp_alert_templates ORDER BY name",
                   "SELECT * FROM whatsapp_alert_templates WHERE is_active = 1 ORDER BY name", active_only);
}

std::optional<Record> get_whatsapp_template(qint64 template_id) {
    return get_record(QStringLiteral("whatsapp_alert_templates"), template_id);
}

qint64 save_whatsapp_template(const Record& data, std::optional<qint64> template_id) {
    return save_record(QStringLiteral("whatsapp_alert_templates"), data, template_id);
}

void delete_whatsapp_template(qint64 template_id) {
    delete_record(QStringLiteral("whatsapp_alert_templates"), template_id);
}

// --- Vaccinations and standalone acts --------------------------------------

Records get_vaccinations(qint64 patient_id) {
    // Newest injection first; of two on the same date, the one with the higher id comes first.
    static constexpr std::string_view kOfPatient =
        "SELECT * FROM vaccinations WHERE patient_id = ?1 ORDER BY injection_date DESC, id DESC";
    Connection conn(Access::Read);
    return conn.query(kOfPatient, {patient_id});
}

qint64 save_vaccination(const Record& data, std::optional<qint64> vaccination_id) {
    return save_record(QStringLiteral("vaccinations"), data, vaccination_id);
}

Records get_standalone_acts(std::optional<qint64> patient_id, const QString& start_date,
                            const QString& end_date) {
    // The name is built last name first, the reverse of get_appointments. Both joins are inner, so
    // an act whose patient or medical act row is missing does not appear.
    static constexpr std::string_view kBase = "SELECT s.*, m.name AS act_name, m.code AS act_code, "
                                              "p.last_name || ' ' || p.first_name AS patient_name "
                                              "FROM standalone_acts s JOIN medical_acts m ON m.id = s.act_id "
                                              "JOIN patients p ON p.id = s.patient_id";
    static constexpr std::string_view kOrder = "ORDER BY s.act_date DESC, s.created_at DESC, s.id DESC";
    ListFilter filter;
    filter.add("s.patient_id = ?", patient_id);
    // Both bounds are inclusive and either may be left empty: a start of 2024-03-01 alone lists
    // that day and everything after it.
    filter.add("s.act_date >= ?", start_date);
    filter.add("s.act_date <= ?", end_date);
    Connection conn(Access::Read);
    return conn.query(filter.sql(kBase, kOrder), filter.params());
}

qint64 save_standalone_act(const Record& data) {
    // No id is ever passed on, so this function offers no way to change an existing row.
    return save_record(QStringLiteral("standalone_acts"), data, std::nullopt);
}

void delete_standalone_act(qint64 row_id) {
    delete_record(QStringLiteral("standalone_acts"), row_id);
}

} // namespace db
