/*
 * Reads and writes consultations together with their acts, vital signs and attachments. The read
 * functions open a read connection and run one fixed statement with bound values. Writes of a
 * single row are left to save_record, while a write spanning several tables shares one write
 * connection, so that everything up to commit() stands or falls together. Attachments also have a
 * file on disk, which no transaction covers; deleting one therefore settles the row first and
 * touches the file afterwards.
 */
#include "database/consultations.h"

#include "core/error.h"
#include "database/connection.h"
#include "database/list_filter.h"
#include "database/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace db {
namespace {
const QString kTable = QStringLiteral("consultations");
const QString kActsTable = QStringLiteral("consultation_acts");
} // namespace

Records get_consultations(std::optional<qint64> patient_id, int limit) {
    // The inner join leaves out a consultation whose patient row is missing, and a NULL first or
    // last name makes patient_name NULL, as || passes NULL on.
    static constexpr std::string_view kBase =
        "SELECT c.*, p.first_name || ' ' || p.last_name AS patient_name FROM consultations c "
        "JOIN patients p ON p.id = c.patient_id";
    // The id settles the order among consultations of the same date, so that the limit cuts at a
    // fixed place.
    static constexpr std::string_view kOrder = "ORDER BY c.consultation_date DESC, c.id DESC LIMIT ?";
    ListFilter filter;
    filter.add("c.patient_id = ?", patient_id);
    // LIMIT holds the last placeholder, so its value must be bound after the conditions: patient 7
    // and limit 100 give the parameters 7, 100.
    filter.bind(limit);
    Connection conn(Access::Read);
    return conn.query(filter.sql(kBase, kOrder), filter.params());
}

std::optional<Record> get_consultation(qint64 consultation_id) {
    return get_record(kTable, consultation_id);
}

qint64 save_consultation(const Record& data, std::optional<qint64> consultation_id) {
    return save_record(kTable, data, consultation_id);
}

qint64 save_consultation_all(const ConsultationSave& save) {
    static const QString kConsultationId = QStringLiteral("consultation_id");
    Connection conn(Access::Write);
    // An update of a consultation deleted meanwhile raises StaleRecord.
    const qint64 id = save_record(conn, kTable, save.data, save.consultation_id);
    // Comes after save_record because a new consultation has no id before then, and passes conn on
    // so that the acts join the same transaction.
    replace_act_prices(conn, kActsTable, kConsultationId, QStringLiteral("price"), id, save.acts);
    if (save.vitals) {
        // The caller's save is const and could not know a new id, so the id goes into a copy.
        Record row = *save.vitals;
        row.set(kConsultationId, id);
        // No id is passed, so this inserts: saving the same form again with vitals adds another
        // row.
        save_record(conn, QStringLiteral("vitals"), row, std::nullopt);
    }
    for (const Record& attachment : save.attachments) {
        Record row = attachment;
        row.set(kConsultationId, id);
        save_record(conn, QStringLiteral("attachments"), row, std::nullopt);
    }
    // An exception in any step above skips this line, and none of the rows is kept.
    conn.commit();
    return id;
}

void delete_consultation(qint64 consultation_id) {
    static constexpr std::string_view kActs = "DELETE FROM consultation_acts WHERE consultation_id = ?1";
    static constexpr std::string_view kDetachVitals =
        "UPDATE vitals SET consultation_id = NULL WHERE consultation_id = ?1";
    static constexpr std::string_view kDetachAttachments =
        "UPDATE attachments SET consultation_id = NULL WHERE consultation_id = ?1";
    static constexpr std::string_view kDelete = "DELETE FROM consultations WHERE id = ?1";
    Connection conn(Access::Write);
    // The consultation's own row must go last: the database refuses to delete one that other rows
    // still name.
    conn.execute(kActs, {consultation_id});
    conn.execute(kDetachVitals, {consultation_id});
    conn.execute(kDetachAttachments, {consultation_id});
    conn.execute(kDelete, {consultation_id});
    conn.commit();
}

QString get_patient_last_motif(qint64 patient_id) {
    // The test on reason also drops NULL, since comparing NULL with '' is not true.
    static constexpr std::string_view kLast =
        "SELECT reason FROM consultations WHERE patient_id = ?1 "
        "AND reason <> '' ORDER BY consultation_date DESC, id DESC LIMIT 1";
    Connection conn(Access::Read);
    return conn.scalar(kLast, {patient_id}).to_text();
}

Records get_consultation_acts(qint64 consultation_id) {
    // ca.id follows the order of insertion, which gives the acts back in the order they were
    // saved.
    static constexpr std::string_view kActs =
        "SELECT ca.*, m.name AS act_name, m.code AS code FROM consultation_acts ca "
        "JOIN medical_acts m ON m.id = ca.act_id WHERE ca.consultation_id = ?1 ORDER BY ca.id";
    Connection conn(Access::Read);
    return conn.query(kActs, {consultation_id});
}

// Hands over no connection, unlike save_consultation_all, so it cannot be part of a caller's wider
// transaction.
void save_consultation_acts(qint64 consultation_id, const ActPrices& acts) {
    replace_act_prices(kActsTable, QStringLiteral("consultation_id"), QStringLiteral("price"),
                       consultation_id, acts);
}

Records get_vitals(qint64 patient_id, int limit) {
    static constexpr std::string_view kVitals =
        "SELECT * FROM vitals WHERE patient_id = ?1 ORDER BY measurement_date DESC, id DESC LIMIT ?2";
    Connection conn(Access::Read);
    return conn.query(kVitals, {patient_id, limit});
}

qint64 save_vitals(const Record& data) {
    return save_record(QStringLiteral("vitals"), data, std::nullopt);
}

QString attachments_dir() {
    return QDir(data_dir()).filePath(QStringLiteral("attachments"));
}

qint64 save_attachment(const Record& data) {
    return save_record(QStringLiteral("attachments"), data, std::nullopt);
}

Records get_attachments(std::optional<qint64> patient_id, std::optional<qint64> consultation_id) {
    static constexpr std::string_view kOfConsultation =
        "SELECT * FROM attachments WHERE consultation_id = ?1 ORDER BY created_at DESC, id DESC";
    static constexpr std::string_view kOfPatient =
        "SELECT * FROM attachments WHERE patient_id = ?1 ORDER BY created_at DESC, id DESC";
    if (!consultation_id && !patient_id)
        return {};
    Connection conn(Access::Read);
    // With both ids given, only the consultation's is used; the patient's does not narrow the
    // result further.
    if (consultation_id)
        return conn.query(kOfConsultation, {*consultation_id});
    return conn.query(kOfPatient, {*patient_id});
}

bool file_inside_folder(const QString& path, const QString& folder) {
    // The canonical path has links and ".." resolved, so "attachments/../x.db" is judged by where
    // it really leads. It is empty for a file that does not exist, which the test below turns into
    // false.
    const QString file = QFileInfo(path).canonicalFilePath();
    QString root = QFileInfo(folder).canonicalFilePath();
    if (file.isEmpty() || root.isEmpty() || !QFileInfo(file).isFile())
        return false;
    // A root such as "/" already ends with the separator, and a second one would match no file.
    if (!root.endsWith(u'/'))
        root += u'/';
    return file.startsWith(root, kPathCase);
}

void delete_attachment(qint64 attachment_id) {
    static constexpr std::string_view kPath = "SELECT file_path FROM attachments WHERE id = ?1";
    static constexpr std::string_view kDelete = "DELETE FROM attachments WHERE id = ?1";
    QString path;
    {
        // The row goes first and for good: a file left behind is harmless,
        // a row pointing at a removed file is not.
        Connection conn(Access::Write);
        // The path has to be read before the row that holds it is deleted. An unknown id leaves it
        // empty, and then no file is touched.
        path = conn.scalar(kPath, {attachment_id}).to_text();
        conn.execute(kDelete, {attachment_id});
        conn.commit();
    }
    // Removing the canonical file, never a link to it that lies elsewhere.
    if (!path.isEmpty() && file_inside_folder(path, attachments_dir()))
        QFile::remove(QFileInfo(path).canonicalFilePath());
}

} // namespace db
