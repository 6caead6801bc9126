// Data-store failures carry the engine's extended code and read as French
// sentences for the common causes.
#include "support/records_fixture.h"

#include <sqlite3.h>

#include <functional>

namespace {

class ErrorsTest : public RecordsTest {};

// Separates the French sentence from the engine's own text, which the tests expect to find
// unchanged at the end.
const QString kDetail = QStringLiteral("\n\nDetail : ");

TEST_F(ErrorsTest, ARecordStillReferencedIsRefusedInFrench) {
    const qint64 patient = add_patient(QStringLiteral("Benali"), QStringLiteral("Amine"));
    // This row refers to the patient, so the foreign key blocks the deletion below.
    add_consultation(patient);
    try {
        db::delete_patient(patient, true);
        FAIL() << "the consultation names the patient";
    } catch (const db::Error& e) {
        // The extended code tells which constraint failed and its low byte is the primary code:
        // 787 & 0xFF = 19, SQLITE_CONSTRAINT.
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
    // A second, raw connection plays the other workstation. BEGIN IMMEDIATE takes the write lock
    // at once, without having to change anything.
    ASSERT_EQ(sqlite3_open(db::get_db_path().toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    try {
        db::set_setting(QStringLiteral("cabinet_name"), QStringLiteral("x"));
        // ADD_FAILURE lets the test go on, whereas FAIL would return here and leave the lock held
        // and the handle open.
        ADD_FAILURE() << "the other workstation holds the write lock";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.primary_code(), SQLITE_BUSY);
        EXPECT_TRUE(db::french_message(e).startsWith(
            QStringLiteral("La base de donnees est occupee ou verrouillee par un autre poste.")));
        EXPECT_TRUE(db::french_message(e).endsWith(kDetail + e.message()));
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The value from before the attempt is still there, so the refused write left no trace.
    EXPECT_EQ(db::get_setting(QStringLiteral("cabinet_name")), QStringLiteral("Cabinet Medical"));
}

TEST_F(ErrorsTest, AReadOnlyFileIsNamedAsSuch) {
    db::Connection conn(db::Access::Read);
    // Makes the engine refuse writes on this connection with SQLITE_READONLY, without touching the
    // permissions of the file.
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

// "Rien n'a ete enregistre" only when it is true: the use that failed was a
// write, and it rolled back. A read that fails (a list reloaded after a
// commit) never says it.
TEST_F(ErrorsTest, OnlyAFailedWriteSaysThatNothingWasStored) {
    const QString nothing = QStringLiteral("Rien n'a ete enregistre");
    struct Case {
        const char* name;
        std::function<void()> use;
        // Both the expected rolled_back() flag and the presence of the "nothing stored" sentence
        // follow from this.
        bool write;
    };
    const Case cases[] = {
        {"setting written", [] { db::set_setting(QStringLiteral("cabinet_name"), QStringLiteral("x")); }, true},
        {"setting read", [] { db::get_setting(QStringLiteral("cabinet_name")); }, false},
        {"list read", [] { db::get_patients(); }, false},
        {"patient saved", [] { db::save_patient({{"last_name", "A"}, {"first_name", "B"}}); }, true},
    };
    // The other workstation's lock, met as the use opens.
    db::set_use_hook_for_tests([](db::Access) { throw db::Error("database is locked", SQLITE_BUSY); });
    // The hook throws for reads and writes alike, so the only thing that can change the message is
    // the kind of use.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.use();
            // FAIL would leave the test here and skip the removal of the hook after the loop.
            ADD_FAILURE() << "the use must fail";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.rolled_back(), c.write);
            const QString text = db::french_message(e);
            EXPECT_EQ(text.contains(nothing), c.write) << text.toStdString();
            EXPECT_TRUE(text.startsWith("La base de donnees est occupee ou verrouillee par un autre poste"));
            EXPECT_TRUE(text.endsWith(kDetail + "database is locked"));
        }
    }
    // An empty hook removes the failing one; the connections opened below would otherwise meet the
    // same error.
    db::set_use_hook_for_tests({});

    // The engine's own refusal inside a use: the same statement says it for
    // a write and not for a read.
    for (const db::Access access : {db::Access::Write, db::Access::Read}) {
        const bool write = access == db::Access::Write;
        SCOPED_TRACE(write ? "write" : "read");
        try {
            // Declared inside the try, the connection is already destroyed when the handler reads
            // the error.
            db::Connection conn(access);
            conn.exec("PRAGMA query_only = 1");
            db::Statement st = conn.prepare("DELETE FROM patients");
            st.run();
            ADD_FAILURE() << "the connection is read-only";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.primary_code(), SQLITE_READONLY);
            // Both passes fail with the same code on the same statement; only the access asked for
            // decides whether the sentence appears.
            EXPECT_EQ(db::french_message(e).contains(nothing), write) << db::french_message(e).toStdString();
        }
    }
    // The patient saved under the failing hook was not stored, and the refused deletions had
    // nothing to remove.
    EXPECT_EQ(db::count_patients(), 0);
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
        // Extended codes share the sentence of their primary code: SQLITE_BUSY_SNAPSHOT is 517,
        // and 517 & 0xFF = 5, SQLITE_BUSY. Constraints are the exception, since a foreign key has
        // its own sentence while a unique value, with the same primary code 19, keeps the engine's
        // text.
        const QString text = db::french_message(db::Error("engine text", c.code));
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.start))) << c.code << text.toStdString();
        EXPECT_TRUE(text.endsWith(kDetail + "engine text")) << c.code;
    }
    // A unique value or a missing column: the engine's text as it is; the
    // data store's own messages too; anything else its what().
    EXPECT_EQ(db::french_message(db::Error("UNIQUE constraint failed: x", SQLITE_CONSTRAINT_UNIQUE)),
              "UNIQUE constraint failed: x");
    // An error built without an engine code is already a sentence for the reader, so no detail is
    // added.
    EXPECT_EQ(db::french_message(db::Error("Le dossier est absent.")), "Le dossier est absent.");
    const std::runtime_error other("autre panne");
    EXPECT_EQ(db::french_message(other), "autre panne");
    const db::StaleRecord stale(QStringLiteral("patients"), 4);
    // Through this reference the static type is only std::exception, as in a general catch block,
    // and the message must still be that of the stale record.
    const std::exception& as_exception = stale;
    EXPECT_EQ(db::french_message(as_exception), stale.message());
}

} // namespace

namespace {

TEST_F(ErrorsTest, AStatementGivenTooFewOrTooManyValuesRaisesAndWritesNothing) {
    const qint64 patient = add_patient(QStringLiteral("Benali"), QStringLiteral("Amine"));
    // The statements below take two values; these sets give none, one and three.
    const db::Params wrong[] = {{}, {QStringLiteral("Oran")}, {QStringLiteral("Oran"), patient, 3}};
    for (const db::Params& params : wrong) {
        SCOPED_TRACE(params.size());
        db::Connection conn(db::Access::Write);
        EXPECT_THROW(conn.execute("UPDATE patients SET city = ?1 WHERE id = ?2", params), db::Error);
        EXPECT_THROW(conn.query("SELECT * FROM patients WHERE city = ?1 AND id = ?2", params), db::Error);
        // Committing on purpose: a rollback would hide a row written by a statement that should
        // have raised, and the city read after the loop would prove nothing.
        conn.commit();
    }
    // The city was never set, and an unset column reads as empty text.
    EXPECT_EQ(db::get_patient(patient)->text(u"city"), QString());
    db::Connection conn(db::Access::Write);
    // With the right number of values the same statement works and returns the number of rows
    // changed.
    EXPECT_EQ(conn.execute("UPDATE patients SET city = ?1 WHERE id = ?2", {QStringLiteral("Oran"), patient}),
              1);
    conn.commit();
}

} // namespace

namespace {

TEST_F(ErrorsTest, AColumnARowDoesNotHaveRaisesWhileAProgramsOwnMapGivesNull) {
    const qint64 patient = add_patient(QStringLiteral("Benali"), QStringLiteral("Amine"));
    add_consultation(patient);
    const db::Record row = *db::get_patient(patient);
    EXPECT_EQ(row.text(u"last_name"), QStringLiteral("Benali"));
    // A misspelt column raises instead of passing for an empty value, whichever typed accessor is
    // used.
    EXPECT_THROW(row.text(u"lastname"), db::Error);
    EXPECT_THROW(row.integer(u"patient"), db::Error);
    // Lists with joined fields read the same way, copies too.
    const db::Record listed = db::get_consultations(patient).front();
    EXPECT_EQ(listed.text(u"patient_name"), QStringLiteral("Amine Benali"));
    // The copy keeps the strictness of the row it came from.
    const db::Record copy = listed;
    EXPECT_THROW(copy.text(u"patient_nom"), db::Error);

    // A record built by the program has no fixed set of columns, so a key it lacks reads as null,
    // or as empty text.
    const db::Record form = {{QStringLiteral("city"), QStringLiteral("Oran")}};
    EXPECT_TRUE(form[u"birth_date"].is_null());
    EXPECT_EQ(form.text(u"birth_date"), QString());
    // Strictness is no part of a record's value.
    db::Record same;
    // Rebuilds the row pair by pair in its own order. The result did not come from a query, yet it
    // must compare equal to the row that did.
    for (const auto& [key, value] : row)
        same.append(key, value);
    EXPECT_EQ(same, row);
}

} // namespace
