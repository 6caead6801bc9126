// Data-store failures carry the engine's extended code and read as French
// sentences for the common causes.
#include "support/records_fixture.h"

#include <sqlite3.h>

namespace {

class ErrorsTest : public RecordsTest {};

const QString kDetail = QStringLiteral("\n\nDetail : ");

TEST_F(ErrorsTest, ARecordStillReferencedIsRefusedInFrench) {
    const qint64 patient = add_patient(QStringLiteral("Benali"), QStringLiteral("Amine"));
    add_consultation(patient);
    try {
        db::delete_patient(patient, true);
        FAIL() << "the consultation names the patient";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.code(), SQLITE_CONSTRAINT_FOREIGNKEY);
        EXPECT_EQ(e.primary_code(), SQLITE_CONSTRAINT);
        EXPECT_EQ(db::french_message(e),
                  QStringLiteral("Operation refusee : cet enregistrement est encore lie a d'autres donnees "
                                 "(ou renvoie a une donnee qui n'existe plus).") +
                      kDetail + QStringLiteral("FOREIGN KEY constraint failed"));
    }
    EXPECT_TRUE(db::get_patient(patient).has_value());
}

TEST_F(ErrorsTest, AFileLockedByAnotherWorkstationIsBusyInFrench) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db::get_db_path().toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    try {
        db::set_setting(QStringLiteral("cabinet_name"), QStringLiteral("x"));
        ADD_FAILURE() << "the other workstation holds the write lock";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.primary_code(), SQLITE_BUSY);
        EXPECT_TRUE(db::french_message(e).startsWith(
            QStringLiteral("La base de donnees est occupee ou verrouillee par un autre poste.")));
        EXPECT_TRUE(db::french_message(e).endsWith(kDetail + e.message()));
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(db::get_setting(QStringLiteral("cabinet_name")), QStringLiteral("Cabinet Medical"));
}

TEST_F(ErrorsTest, AReadOnlyFileIsNamedAsSuch) {
    db::Connection conn(db::Access::Read);
    conn.exec("PRAGMA query_only = 1");
    try {
        conn.execute("DELETE FROM patients");
        FAIL() << "the connection is read-only";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.primary_code(), SQLITE_READONLY);
        EXPECT_TRUE(db::french_message(e).startsWith(
            QStringLiteral("Le fichier de la base de donnees est en lecture seule.")));
        EXPECT_TRUE(db::french_message(e).endsWith(kDetail + e.message()));
    }
}

TEST_F(ErrorsTest, EveryCommonCauseHasItsSentenceAndOtherFailuresKeepTheirText) {
    const struct {
        int code;
        const char* start;
    } cases[] = {
        {SQLITE_BUSY, "La base de donnees est occupee"},
        {SQLITE_BUSY_SNAPSHOT, "La base de donnees est occupee"},
        {SQLITE_LOCKED, "La base de donnees est occupee"},
        {SQLITE_CONSTRAINT_FOREIGNKEY, "Operation refusee"},
        {SQLITE_FULL, "Le disque est plein"},
        {SQLITE_READONLY, "Le fichier de la base de donnees est en lecture seule"},
        {SQLITE_READONLY_DBMOVED, "Le fichier de la base de donnees est en lecture seule"},
        {SQLITE_CANTOPEN, "Le fichier de la base de donnees est inaccessible"},
        {SQLITE_IOERR_READ, "Le fichier de la base de donnees est inaccessible"},
        {SQLITE_CORRUPT, "Le fichier de la base de donnees est endommage"},
        {SQLITE_NOTADB, "Le fichier de la base de donnees est endommage"},
    };
    for (const auto& c : cases) {
        const QString text = db::french_message(db::Error("engine text", c.code));
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.start))) << c.code << text.toStdString();
        EXPECT_TRUE(text.endsWith(kDetail + "engine text")) << c.code;
    }
    // A unique value or a missing column: the engine's text as it is; the
    // data store's own messages too; anything else its what().
    EXPECT_EQ(db::french_message(db::Error("UNIQUE constraint failed: x", SQLITE_CONSTRAINT_UNIQUE)),
              "UNIQUE constraint failed: x");
    EXPECT_EQ(db::french_message(db::Error("Le dossier est absent.")), "Le dossier est absent.");
    const std::runtime_error other("autre panne");
    EXPECT_EQ(db::french_message(other), "autre panne");
    const db::StaleRecord stale(QStringLiteral("patients"), 4);
    const std::exception& as_exception = stale;
    EXPECT_EQ(db::french_message(as_exception), stale.message());
}

} // namespace
