/*
 * Exercises the import, export and backup sections of the settings view against real files in the
 * test's home folder. The file and folder choosers are replaced by functions that return a path
 * set by the test and record what they were asked, so no dialog waits for a user. A typical test
 * sets the path, calls the section's method, then checks the last prompt, the section's labels and
 * the database. Failing inputs get the same care as good ones: counts and settings taken
 * beforehand must be unchanged afterwards.
 */
#include "views/settings/settings_fixture.h"

#include "database/backup.h"
#include "database/medications.h"
#include "database/patients.h"
#include "database/settings.h"
#include "support/qt_print.h"
#include "support/store_faults.h"
#include "support/xlsx_fixture.h"
#include "utils/clock.h"
#include "utils/constants.h"
#include "utils/csv.h"
#include "views/base/file_choice.h"

#include <QApplication>
#include <QProgressDialog>

#include "views/settings/imports_section.h"
#include <algorithm>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>

namespace {

using fixture::Rows;
using prompt::Answer;
using prompt::Kind;

// The column titles the medication import is given in these tests. A data row may have fewer cells
// than this header.
const std::vector<fixture::Cell> kHeader = {"NOM DE MARQUE", "DCI", "FORME", "DOSAGE", "CONDITIONNEMENT"};

// Holds the paths the replaced choosers return and the titles, filters and names they received.
class ImportsSection : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // A fixed clock makes the dated file name suggested for a backup predictable.
        utils::set_clock([] { return QDateTime(QDate(2026, 6, 10), QTime(9, 30)); });
        // The path is read when the chooser is called, not when it is installed, so a test can
        // change m_open_path between two calls. An empty path stands for a cancelled dialog, and
        // the same holds for the two choosers below.
        file_choice::set_open_chooser([this](QWidget*, const file_choice::OpenRequest& request) {
            m_open_titles << request.title;
            return m_open_path;
        });
        file_choice::set_save_chooser([this](QWidget*, const file_choice::SaveRequest& request) {
            // Despite its name, this list receives the file filter of the request and not a title.
            m_save_titles << request.filter;
            m_suggested << request.suggested_name;
            return m_save_path;
        });
        file_choice::set_folder_chooser([this](QWidget*, const QString& title) {
            m_folder_titles << title;
            return m_folder;
        });
    }
    void TearDown() override {
        // The choosers captured this fixture. They are removed before it is destroyed, as a later
        // call would otherwise go through a dangling pointer.
        file_choice::set_open_chooser({});
        file_choice::set_save_chooser({});
        file_choice::set_folder_chooser({});
        SettingsTest::TearDown();
    }

    // Builds an absolute path in the test's home folder and creates nothing, so it also serves for
    // files and folders that must be missing.
    QString path(const QString& name) const { return QDir(home()).filePath(name); }
    // Writes to the same file name each time: a second workbook in one test replaces the first.
    // The returned path is meant for m_open_path.
    QString workbook(const Rows& rows) const {
        const QString file = path("nomenclature.xlsx");
        fixture::write_xlsx(file, rows);
        return file;
    }
    void expect_last(Kind kind, const QString& title, const QString& text) const {
        // Guards the back() calls below, which are undefined on an empty list. The assertion
        // leaves this helper only, and the calling test goes on.
        ASSERT_FALSE(prompts().empty());
        EXPECT_EQ(prompts().back().kind, kind);
        EXPECT_EQ(prompts().back().title, title);
        EXPECT_EQ(prompts().back().text, text);
    }

    // What the choosers will return; left empty, they act as if the user had cancelled.
    QString m_open_path;
    QString m_save_path;
    QString m_folder;
    // What the choosers were asked, in call order, so back() is the latest request.
    QStringList m_open_titles;
    QStringList m_save_titles;
    QStringList m_suggested;
    QStringList m_folder_titles;
};

// Covers the three ways of having no usable workbook: none chosen, one chosen that does not exist,
// and a cancelled choice.
TEST_F(ImportsSection, AWorkbookMustBeChosenFirst) {
    open_settings();
    auto* part = m_view->part<MedicationsSection>();
    ASSERT_TRUE(part);
    EXPECT_EQ(part->path_label()->text(), "Aucun fichier selectionne");
    EXPECT_EQ(part->count_label()->text(),
              QStringLiteral("Medicaments en base: %1").arg(db::get_medications_count()));
    part->import_xlsx_add();
    expect_last(Kind::Error, "Erreur", "Selectionnez un fichier XLSX.");
    part->import_xlsx_replace();
    expect_last(Kind::Error, "Erreur", "Selectionnez un fichier XLSX.");
    // Two calls gave two error boxes and nothing else. The replacement therefore looks for the
    // file before it asks for confirmation.
    EXPECT_EQ(prompts().size(), 2u); // no question asked
    // A path can be chosen and shown although its file is missing. The import then answers as if
    // nothing had been selected.
    m_open_path = path("absent.xlsx");
    part->select_xlsx();
    EXPECT_EQ(m_open_titles, QStringList{"Nomenclature XLSX"});
    part->import_xlsx_add();
    expect_last(Kind::Error, "Erreur", "Selectionnez un fichier XLSX.");
    m_open_path.clear();
    part->select_xlsx();
    EXPECT_EQ(part->path_label()->text(), path("absent.xlsx")); // cancelled: kept
}

TEST_F(ImportsSection, WorkbooksAreAddedOrReplaceTheCatalogue) {
    open_settings();
    auto* part = m_view->part<MedicationsSection>();
    const int before = db::get_medications_count();
    // Two medications, the second with three cells of the five in the header: it counts as a
    // normal row, and its missing cells do not make it an error.
    m_open_path =
        workbook({kHeader, {"ZORGLUB", "Zorg", "Comprime", "10mg", "Boite"}, {"ZIBAL", "Zib", "Sirop"}});
    part->select_xlsx();
    part->import_xlsx_add();
    EXPECT_EQ(part->status_label()->text(), "2 ajoutes, 0 mis a jour");
    EXPECT_EQ(db::get_medications_count(), before + 2);
    EXPECT_EQ(part->count_label()->text(), QStringLiteral("Medicaments en base: %1").arg(before + 2));

    // "Non" to the question: nothing changes.
    answer({Answer::No});
    // The workbook chosen for the addition is still selected, so it is not chosen again for either
    // replacement.
    part->import_xlsx_replace();
    expect_last(Kind::YesNoDefaultNo, "Confirmer", "Remplacer TOUS les medicaments ?");
    EXPECT_EQ(db::get_medications_count(), before + 2);

    answer({Answer::Yes});
    part->import_xlsx_replace();
    EXPECT_EQ(part->status_label()->text(), "Base remplacee: 2 importes");
    // Exactly 2 and not before + 2: the earlier catalogue is gone and only the rows of the
    // workbook remain.
    EXPECT_EQ(db::get_medications_count(), 2);
}

// Another workstation holds the file right after the import's commit: the
// count cannot be read again, and the box says the rows are stored.
TEST_F(ImportsSection, AnImportWhoseCountCannotBeReloadedSaysItIsStored) {
    open_settings();
    auto* part = m_view->part<MedicationsSection>();
    const int before = db::get_medications_count();
    m_open_path = workbook({kHeader, {"ZORGLUB", "Zorg", "Comprime", "10mg", "Boite"}});
    part->select_xlsx();
    {
        // Lets the import's write through, then refuses what follows. The check on refused() makes
        // sure the reload of the count really hit the fault.
        BusyAfterFirstWrite busy;
        part->import_xlsx_add();
        ASSERT_GT(busy.refused(), 0);
    }
    // The status line gives the result of the import even though the count could not be read,
    // because the rows were already committed.
    EXPECT_EQ(part->status_label()->text(), "1 ajoutes, 0 mis a jour");
    expect_reload_failure();
    // Read after the block, when the fault is over. One row was added, so the database confirms
    // what the status line said.
    EXPECT_EQ(db::get_medications_count(), before + 1);
    {
        BusyAfterFirstWrite busy;
        // The replacement asks first, so its reply is queued inside the block, where the write and
        // the failing reload both take place.
        answer({Answer::Yes});
        part->import_xlsx_replace();
        ASSERT_GT(busy.refused(), 0);
    }
    EXPECT_EQ(part->status_label()->text(), "Base remplacee: 1 importes");
    expect_reload_failure();
    EXPECT_EQ(db::get_medications_count(), 1);
}

TEST_F(ImportsSection, ABadWorkbookLeavesTheCatalogueAsItWas) {
    open_settings();
    auto* part = m_view->part<MedicationsSection>();
    const int before = db::get_medications_count();
    // None of these titles is one of the medication columns, so the import has nothing to map the
    // rows to.
    m_open_path = workbook({{"COULEUR", "TAILLE"}, {"rouge", "XL"}});
    part->select_xlsx();
    // The status line no longer says the import is running, in the warning
    // colour: it says it failed, in the danger colour.
    const auto expect_failed_status = [part] {
        EXPECT_EQ(part->status_label()->text(), "Import echoue : le catalogue n'a pas change.");
        EXPECT_TRUE(part->status_label()->styleSheet().contains(constants::color("danger")))
            << part->status_label()->styleSheet().toStdString();
    };
    part->import_xlsx_add();
    EXPECT_EQ(prompts().back().title, "Erreur");
    expect_failed_status();
    EXPECT_EQ(db::get_medications_count(), before);
    // The question still comes before the workbook is refused. Confirming it matters here: the old
    // catalogue must survive a replacement that fails after a "Oui".
    answer({Answer::Yes});
    part->import_xlsx_replace();
    EXPECT_EQ(prompts().back().title, "Erreur");
    expect_failed_status();
    EXPECT_EQ(db::get_medications_count(), before);
    EXPECT_EQ(part->count_label()->text(), QStringLiteral("Medicaments en base: %1").arg(before));

    // A workbook whose row is numbered past 64 bits is damaged: the same.
    const auto text = [](const char* t) {
        // Builds one cell with its text inline, under a namespace prefix and without a cell
        // reference, so no shared string table is needed.
        return "<x:c t=\"inlineStr\"><x:is><x:t>" + QByteArray(t) + "</x:t></x:is></x:c>";
    };
    m_open_path = path("abime.xlsx");
    // The header row is ordinary and only the number of the second row is wrong: it is close to
    // 1e20, while unsigned 64-bit numbers end near 1.8e19. Reading it must end in an error and not
    // in a wrapped row index.
    fixture::write_zip(m_open_path, fixture::hand_written_xlsx("<x:row>" + text("NOM") + text("DCI") +
                                                               "</x:row><x:row r=\"99999999999999999999\">" +
                                                               text("ZORGLUB") + "</x:row>"));
    part->select_xlsx();
    part->import_xlsx_add();
    EXPECT_TRUE(prompts().back().text.startsWith("Classeur endommage"))
        << prompts().back().text.toStdString();
    expect_failed_status();
    EXPECT_EQ(db::get_medications_count(), before);
}

TEST_F(ImportsSection, TheDatabaseCopyIsMadeAndReadable) {
    open_settings();
    auto* part = m_view->part<ImportExportSection>();
    ASSERT_TRUE(part);
    // Only the beginning is compared, since the size of the file follows on the next line of the
    // label and varies.
    EXPECT_TRUE(
        part->database_label()->text().startsWith("Base: " + QDir::toNativeSeparators(db::get_db_path())));
    EXPECT_TRUE(part->database_label()->text().contains("\nTaille: "));
    // An empty path is a cancelled save: no copy is made and no message is shown.
    m_save_path.clear();
    part->backup_db();
    EXPECT_TRUE(prompts().empty());
    m_save_path = path("copie"); // the suffix comes from the request
    part->backup_db();
    EXPECT_EQ(m_save_titles.back(), "SQLite (*.db)");
    EXPECT_EQ(m_suggested.back(), "calvenor_backup_20260610.db");
    expect_last(Kind::Info, "Sauvegarde", "OK: " + path("copie.db"));
    // Opens the copy itself, read only, and not the database in use. An empty SQLite file would
    // also pass the integrity check, so a table that must have rows is counted as well.
    db::Connection copy(path("copie.db"), db::Access::Read);
    EXPECT_EQ(copy.scalar("PRAGMA integrity_check").to_text(), "ok");
    EXPECT_GT(copy.scalar("SELECT COUNT(*) FROM medical_acts").to_int(), 0);

    // A copy onto the database in use is refused with its text.
    m_save_path = db::get_db_path();
    // Here the destination is the source. Writing over it would put the live data at risk, so an
    // error is expected in place of a copy.
    part->backup_db();
    EXPECT_EQ(prompts().back().title, "Erreur");
}

TEST_F(ImportsSection, TheTableExportWritesFilesAndCountsThem) {
    // One patient is saved so that the exported table has a known size.
    db::save_patient({{"last_name", "Kaci"}, {"first_name", "Amel"}});
    open_settings();
    auto* part = m_view->part<ImportExportSection>();
    part->export_all();
    EXPECT_TRUE(prompts().empty()); // cancelled
    m_folder = path("export");
    // The folder has to exist beforehand: the last case of this test shows that a missing one is
    // refused.
    QDir().mkpath(m_folder);
    part->export_all();
    EXPECT_EQ(m_folder_titles.back(), "Dossier export");
    ASSERT_EQ(prompts().back().title, "Export");
    const QStringList files = QDir(m_folder).entryList({"*.csv"}, QDir::Files);
    // The number announced is compared with the files really present, so the test needs no fixed
    // number of tables.
    EXPECT_EQ(prompts().back().text, QStringLiteral("%1 tables exportees.").arg(files.size()));
    EXPECT_TRUE(files.contains("patients.csv"));
    EXPECT_TRUE(files.contains("medical_acts.csv"));
    // The invoices table must stay out of the export, while patients and medical acts are part of
    // it.
    EXPECT_FALSE(files.contains("invoices.csv"));
    // Two lines: the header and the patient saved above.
    EXPECT_EQ(utils::read_csv_file(QDir(m_folder).filePath("patients.csv")).size(), 2u);

    m_folder = path("absent");
    part->export_all();
    EXPECT_EQ(prompts().back().title, "Erreur");
    EXPECT_TRUE(prompts().back().text.contains("n'existe pas"));
}

TEST_F(ImportsSection, PatientImportMessages) {
    open_settings();
    auto* part = m_view->part<ImportExportSection>();
    const QString good = path("patients.csv");
    // Three data rows: two complete ones are imported, and the third has no last name and is
    // counted as ignored, which gives "2 patients importes, 1 ignores."
    utils::write_file(good, "nom,prenom\nKaci,Amel\nBenali,Omar\n,Sans nom\n");
    m_open_path = good;
    part->import_patients();
    EXPECT_EQ(m_open_titles.back(), "Importer patients CSV");
    expect_last(Kind::Info, "Import patients", "2 patients importes, 1 ignores.");
    EXPECT_EQ(part->patient_import_label()->text(), "2 patients importes, 1 ignores.");

    const QString with_error = path("erreurs.csv");
    // The first row has four fields under three titles and counts as an error, not as ignored. The
    // import goes on with the next row, hence one imported, none ignored and one error.
    utils::write_file(with_error, "nom,prenom,ville\nHaddad,Lina,Oran,en trop\nZed,Ali,Oran\n");
    m_open_path = with_error;
    part->import_patients();
    expect_last(Kind::Info, "Import patients", "1 patients importes, 0 ignores.\n1 erreur(s).");

    m_open_path = path("absent.csv");
    part->import_patients();
    EXPECT_EQ(prompts().back().title, "Erreur");

    // Files that are no CSV text: refused in French, naming the line or
    // the cure, nothing stored and the result line as it was.
    const qint64 patients = db::count_patients();
    // The first text is given its length, 25 bytes, because a plain C string would end at the nul
    // byte. In the second, the line named is the one where the quote opens, although the end of
    // the file is what reveals it. In the third, byte E9 is an accented e in Latin-1, but in UTF-8
    // it would need continuation bytes that the "m" after it does not provide.
    const std::pair<QByteArray, QString> refused[] = {
        {QByteArray("nom,prenom\nBen\0ali,Amine\n", 25), "ligne 2 : un caractere nul"},
        {"nom,prenom\nKaci,\"Amel\nBenali,Omar\n", "ligne 2 : un guillemet ouvert n'est jamais referme."},
        {"nom,prenom\nKaci,N\xE9mo\n", "enregistrez-le au format CSV UTF-8."},
    };
    for (const auto& [bytes, says] : refused) {
        m_open_path = path("refuse.csv");
        utils::write_file(m_open_path, bytes);
        part->import_patients();
        EXPECT_EQ(prompts().back().title, "Erreur");
        EXPECT_TRUE(prompts().back().text.contains(says)) << prompts().back().text.toStdString();
        EXPECT_EQ(db::count_patients(), patients);
        // Still the result of the file with one error: a refused file reports through its box and
        // leaves this label alone.
        EXPECT_EQ(part->patient_import_label()->text(), "1 patients importes, 0 ignores.\n1 erreur(s).");
    }

    // A longer file goes through the progress dialog, then the same message.
    QByteArray many = "nom,prenom\n";
    // Four hundred short rows, enough for the import to take the path that shows its progress.
    for (int i = 0; i < 400; ++i)
        many += "Nom" + QByteArray::number(i) + ",Prenom\n";
    const QString long_file = path("nombreux.csv");
    utils::write_file(long_file, many);
    m_open_path = long_file;
    part->import_patients();
    expect_last(Kind::Info, "Import patients", "400 patients importes, 0 ignores.");
    // A dialog is a top-level window even when it has a parent, so this list would contain a
    // progress dialog left behind.
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_TRUE(std::none_of(windows.begin(), windows.end(), [](QWidget* w) {
        return qobject_cast<QProgressDialog*>(w) != nullptr;
    })) << "the progress dialog is gone";
}

TEST_F(ImportsSection, DailyBackupSettings) {
    // The settings are written before the view opens, as the section reads them then. The folder
    // "cle" is not created, so the warning line has to be shown at once.
    db::set_setting("auto_backup_enabled", "1");
    db::set_setting("auto_backup_path", path("cle"));
    open_settings();
    auto* part = m_view->part<AutoBackupSection>();
    ASSERT_TRUE(part);
    EXPECT_TRUE(part->switch_box()->isChecked());
    EXPECT_EQ(part->path_entry()->text(), path("cle"));
    EXPECT_FALSE(part->status_label()->isHidden()); // the folder does not exist

    m_folder = path("usb");
    QDir().mkpath(m_folder);
    part->select_backup_path();
    EXPECT_EQ(m_folder_titles.back(), "Dossier de sauvegarde automatique");
    // The typed spaces must not be stored: a path with spaces around it would name another folder.
    part->path_entry()->setText("  " + m_folder + "  ");
    part->save_auto_backup_settings();
    expect_last(Kind::Info, "Sauvegarde automatique", "Parametres de sauvegarde automatique enregistres.");
    EXPECT_EQ(db::get_setting("auto_backup_enabled"), "1");
    EXPECT_EQ(db::get_setting("auto_backup_path"), m_folder);
    // The folder now exists and was accepted, so the warning shown at opening has gone without the
    // view being reopened.
    EXPECT_TRUE(part->status_label()->isHidden());

    // Switched off, the folder may be emptied.
    part->path_entry()->setText("");
    // The empty folder is accepted only because the switch is off. With it on, the same text is
    // refused, as the next test shows.
    part->switch_box()->setChecked(false);
    part->save_auto_backup_settings();
    EXPECT_EQ(db::get_setting("auto_backup_enabled"), "0");
    EXPECT_EQ(db::get_setting("auto_backup_path"), "");
    EXPECT_TRUE(part->status_label()->isHidden()); // off: nothing to say

    // A folder stored earlier that has gone since (a key removed) is said.
    db::set_setting("auto_backup_enabled", "1");
    // Written straight to the database, which bypasses the check made when the section saves. This
    // is how a folder accepted once and missing now looks at the next opening.
    db::set_setting("auto_backup_path", path("nulle part"));
    open_settings();
    part = m_view->part<AutoBackupSection>();
    EXPECT_FALSE(part->status_label()->isHidden());
    EXPECT_TRUE(part->status_label()->text().contains("n'existe pas"));
}

// Only an absolute folder that exists and takes files is stored, switched
// on or off; anything else says why and stores nothing.
TEST_F(ImportsSection, TheDailyBackupFolderMustTakeTheCopies) {
    const QString usb = path("usb");
    QDir().mkpath(usb);
    const QString file = path("fichier.txt");
    // Opening for writing creates an empty file, and the temporary object closes it at the end of
    // the statement. It gives a path that exists but is not a folder.
    QFile(file).open(QIODevice::WriteOnly);
    // A valid pair is stored first, so that a refused save can be seen to have left both settings
    // as they were.
    db::set_setting("auto_backup_enabled", "1");
    db::set_setting("auto_backup_path", usb);
    open_settings();
    auto* part = m_view->part<AutoBackupSection>();
    ASSERT_TRUE(part);
    // One save attempt: the state of the switch, the folder typed, and a part of the message
    // expected.
    struct Case {
        bool on;
        QString folder;
        QString says;
    };
    // The relative path and the missing folder appear with the switch on and off, as both are
    // refused either way. The empty text appears only with it on. On Linux "/proc" is a real
    // folder in which no file can be created, so it passes the existence check and fails on
    // writing.
    const Case refused[] = {
        {true, "", "Choisissez le dossier de sauvegarde."}, {true, "sauvegardes", "chemin complet"},
        {false, "sauvegardes", "chemin complet"},           {true, path("nulle part"), "n'existe pas"},
        {false, path("nulle part"), "n'existe pas"},        {true, file, "n'est pas un dossier"},
        {true, "/proc", "n'accepte pas de fichiers"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.folder.toStdString());
        // Cleared at each pass so that the count of one below concerns this case alone: one error
        // box, and no confirmation after it.
        clear_prompts();
        part->switch_box()->setChecked(c.on);
        part->path_entry()->setText(c.folder);
        part->save_auto_backup_settings();
        ASSERT_EQ(prompts().size(), 1u);
        EXPECT_EQ(prompts()[0].kind, Kind::Error);
        EXPECT_EQ(prompts()[0].title, "Erreur");
        EXPECT_TRUE(prompts()[0].text.contains(c.says)) << prompts()[0].text.toStdString();
        EXPECT_TRUE(prompts()[0].text.endsWith("Rien n'a ete enregistre."))
            << prompts()[0].text.toStdString();
        // Remains "1" even in the cases that turned the switch off: a refused folder blocks the
        // whole save, not just the path.
        EXPECT_EQ(db::get_setting("auto_backup_enabled"), "1");
        EXPECT_EQ(db::get_setting("auto_backup_path"), usb);
        EXPECT_EQ(part->path_entry()->text(), c.folder) << "the typed text stays to be mended";
    }
}

} // namespace
