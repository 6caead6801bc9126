/*
 * Tests the two views of the audit log, connections and full journal, along with their CSV exports
 * and the clearing of the log. Entries are inserted straight into the table with UTC times; the
 * lists show them in local time, so the fixture fixes the time zone for each test and restores it
 * afterwards. The lists are filled when the section is displayed, which is why open also clicks
 * its entry in the navigator. On screen the rows are limited and the journal is filtered, while
 * the exports take every entry concerned and keep the stored times.
 */
#include "views/settings/settings_fixture.h"

#include "support/qt_print.h"
#include "utils/csv.h"
#include "views/settings/security_section.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QTreeWidget>

#include <cstdlib>
#include <ctime>

namespace {

using prompt::Answer;
using prompt::Kind;

class SecuritySectionTest : public SettingsTest {
protected:
    // The old zone is copied before it is replaced, because the pointer from getenv may not
    // outlive a change of the environment. The admin's id is read last, once the base SetUp has
    // made the store available.
    void SetUp() override {
        SettingsTest::SetUp();
        // The lists show local time: pin the zone (UTC+1, no summer time).
        if (const char* tz = std::getenv("TZ"))
            m_saved_tz = tz;
        // Remembers whether TZ existed at all, since an unset variable and an empty one are
        // restored differently.
        m_had_tz = std::getenv("TZ") != nullptr;
        qputenv("TZ", "Africa/Algiers");
        // Makes the C library take up the new value of TZ.
        tzset();
        m_admin = db::get_user(0, "admin")->integer(u"id");
    }
    // Puts the zone back for the tests that follow in the same process. The base class is torn
    // down first, so the window never sees the zone change.
    void TearDown() override {
        SettingsTest::TearDown();
        if (m_had_tz)
            qputenv("TZ", m_saved_tz);
        else
            qunsetenv("TZ");
        tzset();
    }
    void open(const QString& username = QStringLiteral("admin")) {
        open_settings(username);
        m_part = m_view->part<SecuritySection>();
        ASSERT_TRUE(m_part);
        QTest::mouseClick(m_view->navigator_label("securite"), Qt::LeftButton);
    }
    // Inserts one row as given. A missing user, an empty type and a missing entity become NULL, as
    // for entries that concern no account or record.
    static void add_entry(const QString& when, std::optional<qint64> user, const QString& action,
                          const QString& type = QString(), std::optional<qint64> entity = std::nullopt,
                          const QString& details = QString()) {
        db::Connection conn(db::Access::Write);
        conn.exec("COMMIT; PRAGMA foreign_keys = OFF; BEGIN"); // entries of accounts gone since
        conn.execute("INSERT INTO audit_log (timestamp, user_id, action, entity_type, entity_id, details) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                     {when, user ? db::Value(static_cast<long long>(*user)) : db::Value(), action,
                      type.isEmpty() ? db::Value() : db::Value(type),
                      entity ? db::Value(static_cast<long long>(*entity)) : db::Value(), details});
        conn.commit();
    }
    static QStringList row(const QTreeWidget* tree, int r) {
        QStringList values;
        for (int c = 0; c < tree->columnCount(); ++c)
            values << tree->topLevelItem(r)->text(c);
        return values;
    }
    // Four entries, two of them connections. One has no user, one names an account that does not
    // exist, and one uses the ISO form with a T and fractions of a second.
    void add_sample() {
        add_entry("2026-06-10 08:00:00", m_admin, "LOGIN", {}, {}, "Connexion de admin");
        add_entry("2026-06-10 08:05:00", m_admin, "CREATE", "patient", 12, "Patient Duvizu, Amel");
        add_entry("2026-06-10T23:30:00.250000", std::nullopt, "UPDATE", "facture", 3, "Montant: 1500.0");
        add_entry("2026-06-11 00:10:00", 4242, "LOGOUT");
    }

    SecuritySection* m_part = nullptr;
    qint64 m_admin = 0;

private:
    QByteArray m_saved_tz;
    bool m_had_tz = false;
};

TEST_F(SecuritySectionTest, BothListsShowTheLogInLocalTimeWhenTheSectionIsShown) {
    add_sample();
    open();
    QTreeWidget* conn = m_part->conn_tree();
    ASSERT_EQ(conn->topLevelItemCount(), 2);
    // Newest first. 00:10 UTC is 01:10 in Algiers, and user 4242 matches no account, so the name
    // shown is "inconnu".
    EXPECT_EQ(row(conn, 0), (QStringList{"2026-06-11", "01:10:00", "inconnu", "Deconnexion"}));
    EXPECT_EQ(row(conn, 1), (QStringList{"2026-06-10", "09:00:00", "admin", "Connexion"}));
    EXPECT_EQ(conn->topLevelItem(0)->textAlignment(2), Qt::AlignCenter);

    QTreeWidget* journal = m_part->audit_tree();
    ASSERT_EQ(journal->topLevelItemCount(), 4);
    // 23:30 UTC plus one hour falls on the next day, so the date moves to the 11th as well. The
    // fraction of a second is dropped.
    EXPECT_EQ(row(journal, 1),
              (QStringList{"2026-06-11", "00:30:00", "inconnu", "UPDATE", "facture", "Montant: 1500.0"}));
    EXPECT_EQ(row(journal, 2),
              (QStringList{"2026-06-10", "09:05:00", "admin", "CREATE", "patient", "Patient Duvizu, Amel"}));

    // New entries show at the next display of the section.
    add_entry("2026-06-12 07:00:00", m_admin, "LOGIN");
    // The section has to be left and shown again; the insertion alone does not refresh the lists.
    QTest::mouseClick(m_view->navigator_label("cabinet"), Qt::LeftButton);
    QTest::mouseClick(m_view->navigator_label("securite"), Qt::LeftButton);
    EXPECT_EQ(conn->topLevelItemCount(), 3);
    EXPECT_EQ(journal->topLevelItemCount(), 5);
}

TEST_F(SecuritySectionTest, TheFilterReloadsTheJournalAndStays) {
    add_sample();
    add_entry("2026-06-09 10:00:00", m_admin, "DELETE", "patient", 7, "a la main");
    open();
    // The sample and the extra entry contain each of the five actions once, hence one row per
    // filter and five for "Tout".
    const struct {
        const char* filter;
        int rows;
    } cases[] = {{"CREATE", 1}, {"LOGIN", 1}, {"DELETE", 1}, {"UPDATE", 1}, {"LOGOUT", 1}, {"Tout", 5}};
    for (const auto& c : cases) {
        for (QRadioButton* radio : m_part->filter_buttons())
            if (radio->text() == c.filter)
                radio->click();
        EXPECT_EQ(m_part->filter(), c.filter);
        EXPECT_EQ(m_part->audit_tree()->topLevelItemCount(), c.rows) << c.filter;
        if (QString(c.filter) != "Tout")
            EXPECT_EQ(m_part->audit_tree()->topLevelItem(0)->text(3), c.filter);
    }
    // Leaving and coming back reloads the journal. One row instead of five shows that the filter
    // was applied again.
    m_part->set_filter("DELETE");
    QTest::mouseClick(m_view->navigator_label("cabinet"), Qt::LeftButton);
    QTest::mouseClick(m_view->navigator_label("securite"), Qt::LeftButton);
    EXPECT_EQ(m_part->audit_tree()->topLevelItemCount(), 1);
    EXPECT_EQ(m_part->audit_tree()->topLevelItem(0)->text(5), "a la main");
}

TEST_F(SecuritySectionTest, ListsAreLimitedWhileExportsHoldEverything) {
    {
        db::Connection conn(db::Access::Write);
        // One prepared statement inside one transaction, so the 620 insertions need a single
        // commit.
        auto insert = conn.prepare("INSERT INTO audit_log (timestamp, user_id, action, details) "
                                   "VALUES (?1, ?2, ?3, ?4)");
        // One entry per minute from 00:00 to 10:19. Multiples of 3 from 0 to 618 give 207 CREATE
        // entries, and the other 413 are LOGIN.
        for (int i = 0; i < 620; ++i)
            insert
                .bind({QStringLiteral("2026-05-01 %1:%2:00")
                           .arg(i / 60, 2, 10, QChar('0'))
                           .arg(i % 60, 2, 10, QChar('0')),
                       static_cast<long long>(m_admin), i % 3 ? "LOGIN" : "CREATE", "x"})
                .run();
        conn.commit();
    }
    // Quotes, a comma and a line break in one text: the export has to quote this field for it to
    // be read back whole.
    add_entry("2026-06-10 08:00:00", m_admin, "UPDATE", "patient", 5, "Patient \"Ben\", Ali\nligne 2");
    open();
    m_part->set_filter("LOGIN");
    EXPECT_EQ(m_part->conn_tree()->topLevelItemCount(), SecuritySection::CONNECTION_ROWS);
    // The 413 connections fit within the journal's limit but exceed that of the connection list,
    // which is cut at CONNECTION_ROWS.
    EXPECT_EQ(m_part->audit_tree()->topLevelItemCount(), 413);
    m_part->set_filter("Tout");
    EXPECT_EQ(m_part->audit_tree()->topLevelItemCount(), SecuritySection::JOURNAL_ROWS);

    const QString history = QDir(home()).filePath("historique.csv");
    answer_save(history);
    click(button(m_view->section_frame("securite"), "Exporter CSV"));
    ASSERT_FALSE(save_requests().empty());
    EXPECT_EQ(save_requests().back().default_suffix, "csv");
    EXPECT_EQ(save_requests().back().filter, "CSV (*.csv)");
    EXPECT_EQ(save_requests().back().suggested_name, "historique_connexions.csv");
    EXPECT_EQ(prompts().back().title, "Export");
    EXPECT_EQ(prompts().back().text, "Historique exporte vers:\n" + QDir::toNativeSeparators(history));
    const auto conn_rows = utils::read_csv_file(history);
    // One heading and all 413 connections, not just those on screen.
    ASSERT_EQ(conn_rows.size(), 1u + 413u);
    EXPECT_EQ(conn_rows[0], (QStringList{"Date/Heure", "Utilisateur", "Action", "Details"}));
    // The stored text, in UTC, as it stands.
    EXPECT_EQ(conn_rows[1], (QStringList{"2026-05-01 10:19:00", "admin", "Connexion", "x"}));

    // The journal's export ignores the filter and the limit.
    m_part->set_filter("CREATE");
    const QString journal = QDir(home()).filePath("journal.csv");
    answer_save(journal);
    const auto buttons = m_view->section_frame("securite")->findChildren<RoundedButton*>();
    RoundedButton* journal_export = nullptr;
    // No break in the loop, so the last button with this label is the one kept.
    for (auto* b : buttons)
        if (b->text() == "Exporter CSV")
            journal_export = b; // the journal's comes second
    click(journal_export);
    EXPECT_EQ(prompts().back().text, "Journal exporte vers:\n" + QDir::toNativeSeparators(journal));
    EXPECT_EQ(save_requests().back().suggested_name, "journal_activite.csv");
    const auto rows = utils::read_csv_file(journal);
    // One heading, the 620 entries and the UPDATE added after them, although the filter is set to
    // CREATE.
    ASSERT_EQ(rows.size(), 1u + 621u);
    EXPECT_EQ(rows[0], (QStringList{"Date/Heure", "Utilisateur", "Action", "Type", "ID Entite", "Details"}));
    EXPECT_EQ(rows[1], (QStringList{"2026-06-10 08:00:00", "admin", "UPDATE", "patient", "5",
                                    "Patient \"Ben\", Ali\nligne 2"}));
    // Entry 619 was inserted without type or entity; NULL becomes an empty cell.
    EXPECT_EQ(rows[2][3], "");
    EXPECT_EQ(rows[2][4], "");
    QFile raw(journal);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // Read as raw bytes, since a CSV reader could hide the byte order mark and the line ends. The
    // literal is split after \xBF because the D and a of "Date" are hex digits and would be taken
    // into the escape.
    EXPECT_TRUE(raw.readAll().startsWith("\xEF\xBB\xBF"
                                         "Date/Heure,Utilisateur,Action,Type,ID Entite,Details\r\n"));
}

TEST_F(SecuritySectionTest, AnExportThatCannotBeWrittenSaysSoAndACancelDoesNothing) {
    add_sample();
    open();
    // An empty path is what a cancelled dialog returns: no file, no notice and no error.
    answer_save(QString());
    click(button(m_view->section_frame("securite"), "Exporter CSV"));
    EXPECT_TRUE(prompts().empty());
    // The folder does not exist, so the file cannot be created. The error has to name it.
    answer_save(QDir(home()).filePath("absent/dossier/h.csv"));
    click(button(m_view->section_frame("securite"), "Exporter CSV"));
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].title, "Erreur");
    EXPECT_TRUE(prompts()[0].text.contains("h.csv")) << prompts()[0].text.toStdString();
}

TEST_F(SecuritySectionTest, ClearingTheJournalAsksFirstAndEmptiesBothLists) {
    add_sample();
    open();
    // With no answer queued the prompt takes its default, and the four entries stay.
    click(m_part->clear_button()); // "Non" by default
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].kind, Kind::YesNoDefaultNo);
    EXPECT_EQ(prompts()[0].title, "Confirmer");
    EXPECT_EQ(prompts()[0].text,
              "Voulez-vous vraiment vider tout le journal d'activite ?\n\nCette action est irreversible.");
    EXPECT_EQ(m_part->audit_tree()->topLevelItemCount(), 4);

    answer({Answer::Yes});
    click(m_part->clear_button());
    EXPECT_EQ(prompts().back().title, "Succes");
    EXPECT_EQ(prompts().back().text, "Journal d'activite vide.");
    EXPECT_EQ(m_part->audit_tree()->topLevelItemCount(), 0);
    EXPECT_EQ(m_part->conn_tree()->topLevelItemCount(), 0);
    // No filter and no limit, so this looks at the whole table: clearing leaves no entry of its
    // own either.
    EXPECT_TRUE(db::get_audit_entries(QString(), -1).empty());
}

TEST_F(SecuritySectionTest, AReplacementDoctorSeesTheLogsButCannotClearThem) {
    add_replacement_doctor("remp");
    add_sample();
    open("remp");
    EXPECT_EQ(m_part->audit_tree()->topLevelItemCount(), 4);
    EXPECT_EQ(m_part->clear_button(), nullptr);
    EXPECT_EQ(button(m_view->section_frame("securite"), "Vider le journal"), nullptr);
    // A Yes is ready, yet the only prompt raised is the error: the refusal comes before any
    // question, and the four entries remain.
    answer({Answer::Yes});
    m_part->clear_audit_log();
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].title, "Erreur");
    EXPECT_EQ(db::get_audit_entries(QString(), -1).size(), 4u);
}

} // namespace
