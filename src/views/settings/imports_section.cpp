/*
 * Builds three settings cards that move data in and out: the medication catalogue from XLSX, the
 * database copy with CSV export and patient import, and the daily backup. Their buttons follow one
 * path: get a file or folder, stop if there is none, run the database call under a Working guard,
 * then report. The guard lives inside the try block, so the cursor and progress dialog are gone
 * before a result or a failure is shown. The backup card starts no copy; it checks and stores the
 * switch and the folder.
 */
#include "views/settings/imports_section.h"

#include "database/backup.h"
#include "database/medications.h"
#include "database/paths.h"
#include "database/patient_import.h"
#include "database/settings.h"
#include "database/table_export.h"
#include "rules/catalogue_rules.h"
#include "utils/clock.h"
#include "views/base/file_choice.h"
#include "views/base/labels.h"
#include "views/base/prompt.h"
#include "views/base/separators.h"
#include "views/base/style.h"
#include "views/base/styled_buttons.h"
#include "views/settings/settings_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>

#include <QVBoxLayout>
#include <memory>

namespace {

// Shown in the path label until a file is picked. The label is also where the path is kept, so
// workbook_chosen() compares against this text.
const QString kNoFile = QStringLiteral("Aucun fichier selectionne");

// Long work holds the window: a wait cursor for its length, and, with a
// title, a progress dialog without a cancel (stopping half-way would leave
// half a result).
class Working {
public:
    // Without a label there is a wait cursor and no dialog, and step() then does nothing.
    Working(QWidget* parent, const QString& label = QString()) {
        // Override cursors form a stack, so guards may be nested as long as each one restores its
        // own.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (label.isEmpty())
            return;
        // A range of 0 to 0 shows a busy bar with no percentage. The first step() with a real
        // total turns it into a measured one.
        m_dialog = new QProgressDialog(label, QString(), 0, 0, parent);
        m_dialog->setWindowTitle(QStringLiteral("Veuillez patienter"));
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setCancelButton(nullptr);
        // By default the dialog waits to see whether the work is long; 0 makes it appear at once.
        m_dialog->setMinimumDuration(0);
        // With the defaults, reaching the maximum would reset and hide the dialog, although the
        // work may still have something to finish after its last step. It stays until the
        // destructor deletes it.
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->show();
        // The caller is about to block this thread, so the dialog has to be painted now.
        repaint();
    }
    // Runs on an exception too, which brings the normal cursor back before the catch block shows
    // its message. Deleting a null dialog does nothing.
    ~Working() {
        delete m_dialog;
        QApplication::restoreOverrideCursor();
    }
    Working(const Working&) = delete;
    Working& operator=(const Working&) = delete;

    // Reports progress as done out of total: step(3, 12) fills a quarter of the bar. The maximum
    // is set each time because it is not known when the dialog is made.
    void step(int done, int total) {
        if (!m_dialog)
            return;
        m_dialog->setMaximum(total);
        m_dialog->setValue(done);
        repaint();
    }

private:
    // Lets paint events through while the thread is busy. User input is left in the queue, so a
    // click handled here can't start a second action in the middle of the first.
    static void repaint() { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

    QProgressDialog* m_dialog = nullptr;
};

// The colour is a name that style_color() resolves, such as "danger", not a CSS value. The whole
// style sheet is replaced, so the background has to be repeated.
void set_colour(QLabel* label, const QString& colour) {
    label->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: transparent; }").arg(style_color(colour)));
}

} // namespace

// --- Medications -----------------------------------------------------------

void MedicationsSection::build(QWidget* frame) {
    QFrame* card = add_section_card(frame, QStringLiteral("Base de medicaments - Import XLSX"));
    QVBoxLayout* column = card_column(card);
    // Empty until load() runs refresh_count().
    m_count = create_text_label(card, QString(), 10, QStringLiteral("text"), true);
    column->addWidget(m_count);
    column->addWidget(create_text_label(
        card, QStringLiteral("Colonnes: DCI, NOM DE MARQUE, FORME, DOSAGE, CONDITIONNEMENT"), 8,
        QStringLiteral("text_secondary")));
    m_path = create_text_label(card, kNoFile, 9, QStringLiteral("text_light"));
    column->addWidget(m_path);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(5);
    buttons->addWidget(create_styled_button(
        card, QStringLiteral("Selectionner XLSX"), [this] { select_xlsx(); }, QStringLiteral("primary")));
    buttons->addWidget(create_styled_button(
        card, QStringLiteral("Importer (ajouter)"), [this] { import_xlsx_add(); },
        QStringLiteral("success")));
    buttons->addWidget(create_styled_button(
        card, QStringLiteral("Remplacer toute la base"), [this] { import_xlsx_replace(); },
        QStringLiteral("danger")));
    buttons->addStretch(1);
    column->addLayout(buttons);
    m_status = create_text_label(card, QString(), 9);
    column->addWidget(m_status);
}

// The count comes from the medication table and not from the settings, so the map is not used.
void MedicationsSection::load(const SettingsMap& /*settings*/) {
    refresh_count();
}

void MedicationsSection::refresh_count() {
    m_count->setText(QStringLiteral("Medicaments en base: %1").arg(db::get_medications_count()));
}

void MedicationsSection::show_status(const QString& text, const QString& colour) {
    m_status->setText(text);
    set_colour(m_status, colour);
}

void MedicationsSection::show_import_failure(const std::exception& failure) {
    // Either import is one transaction: a failure leaves the catalogue whole.
    show_status(QStringLiteral("Import echoue : le catalogue n'a pas change."), QStringLiteral("danger"));
    view().show_failure(failure);
}

void MedicationsSection::select_xlsx() {
    const QString path = file_choice::open_file(
        &view(), {QStringLiteral("Nomenclature XLSX"), QStringLiteral("Excel (*.xlsx)")});
    // Cancelling gives an empty path, and the earlier choice then stays.
    if (!path.isEmpty())
        m_path->setText(path);
}

// Both imports call this first. The file is checked at that moment and not when it is picked,
// since it may have been moved or deleted in between.
bool MedicationsSection::workbook_chosen() const {
    const QString path = m_path->text();
    // The placeholder is tested on its own because isFile() would take it for a relative path.
    // isFile() also turns down a folder.
    if (path == kNoFile || !QFileInfo(path).isFile()) {
        prompt::error(&view(), QStringLiteral("Erreur"), QStringLiteral("Selectionnez un fichier XLSX."));
        return false;
    }
    return true;
}

void MedicationsSection::import_xlsx_add() {
    if (!workbook_chosen())
        return;
    show_status(QStringLiteral("Import..."), QStringLiteral("warning"));
    // Paints the label at once; setText() only schedules an update, which would wait behind the
    // import.
    m_status->repaint();
    // Declared outside the try block so that the counts can be read after the guard has closed the
    // progress dialog.
    db::MedicationImportResult result;
    try {
        const Working working(&view(), QStringLiteral("Import des medicaments..."));
        result = db::import_medications_from_xlsx(m_path->text());
    } catch (const std::exception& failure) {
        show_import_failure(failure);
        return;
    }
    show_status(QStringLiteral("%1 ajoutes, %2 mis a jour").arg(result.inserted).arg(result.updated),
                QStringLiteral("success"));
    // Reached only after a successful import; a failure returns above and leaves the count as it
    // was.
    view().after_commit([this] { refresh_count(); });
}

void MedicationsSection::import_xlsx_replace() {
    if (!workbook_chosen())
        return;
    // Asked after the file check, so nobody confirms a replacement that has no file to read. The
    // default answer is no, so pressing Enter by habit does not replace the catalogue.
    if (!prompt::yes_no_default_no(&view(), QStringLiteral("Confirmer"),
                                   QStringLiteral("Remplacer TOUS les medicaments ?")))
        return;
    db::MedicationImportResult result;
    try {
        const Working working(&view(), QStringLiteral("Remplacement des medicaments..."));
        result = db::replace_medications_from_xlsx(m_path->text());
    } catch (const std::exception& failure) {
        show_import_failure(failure);
        return;
    }
    // Gives the number inserted alone, where the adding import also tells how many were updated.
    show_status(QStringLiteral("Base remplacee: %1 importes").arg(result.inserted),
                QStringLiteral("success"));
    view().after_commit([this] { refresh_count(); });
}

// --- Import / export -------------------------------------------------------

void ImportExportSection::build(QWidget* frame) {
    QFrame* card = add_section_card(frame, QStringLiteral("Sauvegarde et Import de donnees"));
    QVBoxLayout* column = card_column(card);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(5);
    buttons->addWidget(create_styled_button(
        card, QStringLiteral("Sauvegarder la base"), [this] { backup_db(); }, QStringLiteral("primary")));
    buttons->addWidget(create_styled_button(
        card, QStringLiteral("Exporter tout (CSV)"), [this] { export_all(); }, QStringLiteral("secondary")));
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addWidget(section_separator(card));
    column->addWidget(create_text_label(card, QStringLiteral("Importer des patients depuis un fichier CSV"),
                                        10, QStringLiteral("text"), true));
    column->addWidget(
        create_text_label(card,
                          QStringLiteral("Format attendu: fichier CSV (UTF-8) avec en-tetes.\n"
                                         "Colonnes reconnues: nom, prenom, date_naissance (AAAA-MM-JJ), "
                                         "sexe,\ntelephone, mobile, adresse, ville, wilaya, email, "
                                         "profession,\nnum_ss, groupe_sanguin, allergies, antecedents"),
                          8, QStringLiteral("text_secondary")));
    column->addWidget(create_styled_button(
                          card, QStringLiteral("Importer patients (CSV)"), [this] { import_patients(); },
                          QStringLiteral("primary")),
                      0, Qt::AlignLeft);
    // Empty until an import ends, then keeps its summary on the card after the message box is
    // closed.
    m_patient_result = create_text_label(card, QString(), 9, QStringLiteral("success"));
    column->addWidget(m_patient_result);
    const QString path = db::get_db_path();
    const QFileInfo file(path);
    // A database file that does not exist is shown with a size of 0. The path is turned to the
    // platform's separators for display only.
    m_database =
        create_text_label(card,
                          QStringLiteral("Base: %1\n%2")
                              .arg(QDir::toNativeSeparators(path),
                                   catalogue_rules::size_in_kilobytes(file.exists() ? file.size() : 0)),
                          8, QStringLiteral("text_light"));
    column->addWidget(m_database);
}

void ImportExportSection::backup_db() {
    // The proposed file name is built from today's date; the doctor may choose another.
    const QString path =
        file_choice::save_file(&view(), {QStringLiteral("Sauvegarder la base"), QStringLiteral("db"),
                                         QStringLiteral("SQLite (*.db)"),
                                         catalogue_rules::proposed_backup_name(utils::now().date())});
    // An empty path means the choice was cancelled, so there is nothing to report.
    if (path.isEmpty())
        return;
    try {
        const Working working(&view(), QStringLiteral("Copie de la base..."));
        db::backup_database(path);
    } catch (const std::exception& failure) {
        view().show_failure(failure);
        return;
    }
    // Reached only when the copy returned without throwing.
    prompt::info(&view(), QStringLiteral("Sauvegarde"), QStringLiteral("OK: %1").arg(path));
}

void ImportExportSection::export_all() {
    const QString folder = file_choice::choose_folder(&view(), QStringLiteral("Dossier export"));
    if (folder.isEmpty())
        return;
    int written = 0;
    try {
        // Not const, unlike the other guards with a title, because the callback calls step() on
        // it. The callback holds a reference, which is valid since the guard outlives the call.
        Working working(&view(), QStringLiteral("Export des tables..."));
        written =
            db::export_tables_csv(folder, [&working](int done, int total) { working.step(done, total); });
    } catch (const std::exception& failure) {
        view().show_failure(failure);
        return;
    }
    prompt::info(&view(), QStringLiteral("Export"), QStringLiteral("%1 tables exportees.").arg(written));
}

void ImportExportSection::import_patients() {
    const QString path = file_choice::open_file(
        &view(), {QStringLiteral("Importer patients CSV"), QStringLiteral("CSV (*.csv);;Tous (*.*)")});
    if (path.isEmpty())
        return;
    db::PatientImportResult result;
    try {
        // Has no label, so it gives a wait cursor for the whole import, including the time before
        // the first progress call.
        const Working working(&view());
        // A file of a few hundred rows is stored at once; a longer one shows
        // its progress.
        constexpr int kProgressRows = 300;
        // Declared after the plain guard and so destroyed before it, which takes the two cursors
        // off in reverse order.
        std::unique_ptr<Working> progress;
        result = db::import_patients_csv(path, [&](int done, int total) {
            // A file of 299 rows returns here at every call and shows no dialog; one of 300 gets
            // it at the first call.
            if (total < kProgressRows)
                return;
            // Made once and then reused, so the dialog does not flicker from one row to the next.
            if (!progress)
                progress = std::make_unique<Working>(&view(), QStringLiteral("Import des patients..."));
            progress->step(done, total);
        });
    } catch (const std::exception& failure) {
        view().show_failure(failure);
        return;
    }
    // Rows that were skipped or had errors do not make the import fail: their counts go into the
    // message beside the inserted ones.
    const QString message = catalogue_rules::patient_import_message(result.inserted, result.skipped,
                                                                    static_cast<int>(result.errors.size()));
    m_patient_result->setText(message);
    prompt::info(&view(), QStringLiteral("Import patients"), message);
}

// --- Daily backup ----------------------------------------------------------

void AutoBackupSection::build(QWidget* frame) {
    QFrame* card = add_section_card(frame, QStringLiteral("Sauvegarde automatique"));
    QVBoxLayout* column = card_column(card);
    m_switch = new QCheckBox(QStringLiteral("Activer la sauvegarde automatique quotidienne"), card);
    m_switch->setFont(app_font(10));
    column->addWidget(m_switch);
    auto* row = new QHBoxLayout;
    row->setSpacing(5);
    row->addWidget(create_text_label(card, QStringLiteral("Dossier de sauvegarde:"), 9,
                                     QStringLiteral("text_secondary")));
    m_path = new QLineEdit(card);
    m_path->setFont(app_font(10));
    fix_width_chars(m_path, 35);
    row->addWidget(m_path);
    row->addWidget(create_styled_button(
        card, QStringLiteral("Parcourir"), [this] { select_backup_path(); }, QStringLiteral("secondary")));
    row->addStretch(1);
    column->addLayout(row);
    column->addWidget(
        create_text_label(card,
                          QStringLiteral("La sauvegarde se fait automatiquement au demarrage (1 fois par "
                                         "jour).\nChoisissez une cle USB ou un dossier reseau pour plus "
                                         "de securite."),
                          8, QStringLiteral("text_secondary")));
    m_status = create_text_label(card, QString(), 8, QStringLiteral("danger"));
    // Takes no room on the card until show_folder_state() finds a problem.
    m_status->hide();
    column->addWidget(m_status);
    column->addWidget(create_styled_button(
                          card, QStringLiteral("Enregistrer sauvegarde"),
                          [this] { save_auto_backup_settings(); }, QStringLiteral("success")),
                      0, Qt::AlignLeft);
}

// Missing keys are read as empty strings. As anything but "1" counts as off for the folder check,
// a database without these settings shows no warning.
void AutoBackupSection::load(const SettingsMap& settings) {
    const QString enabled = setting_or(settings, QStringLiteral("auto_backup_enabled"), QString());
    const QString folder = setting_or(settings, QStringLiteral("auto_backup_path"), QString());
    fill_switch(m_switch, enabled);
    m_path->setText(folder);
    // Checked each time the settings are loaded, because a folder that was good when it was saved
    // may be unreachable now.
    show_folder_state(enabled == u"1", folder);
}

void AutoBackupSection::show_folder_state(bool enabled, const QString& folder) {
    // The daily copy runs only into a folder that can take it (a key that
    // was removed, a share that dropped): say so before the doctor relies
    // on it.
    const QString problem = enabled ? db::backup_folder_problem(folder) : QString();
    // Hidden when the backup is off, whatever the folder, and when the folder has no problem. An
    // old text may remain in the hidden label, but it is replaced before it is shown again.
    m_status->setVisible(!problem.isEmpty());
    if (!problem.isEmpty())
        m_status->setText(problem + QStringLiteral(" La sauvegarde quotidienne ne peut pas se faire."));
}

// Fills in the field and nothing more; the folder is checked and stored when the doctor saves.
void AutoBackupSection::select_backup_path() {
    const QString folder =
        file_choice::choose_folder(&view(), QStringLiteral("Dossier de sauvegarde automatique"));
    if (!folder.isEmpty())
        m_path->setText(folder);
}

// Checks before it writes, so a refused folder leaves both stored settings as they were. Switched
// on with an empty field, the check still runs; switched off with an empty field, it is skipped;
// switched off with a folder given, it runs.
void AutoBackupSection::save_auto_backup_settings() {
    const bool enabled = m_switch->isChecked();
    const QString folder = m_path->text().trimmed();
    // Off, the folder may be left empty; any folder given must take copies.
    if (enabled || !folder.isEmpty()) {
        if (const QString problem = db::backup_folder_problem(folder); !problem.isEmpty()) {
            prompt::error(&view(), QStringLiteral("Erreur"),
                          problem + QStringLiteral("\nRien n'a ete enregistre."));
            return;
        }
    }
    // The switch and the folder go in one call. The values "1" and "0" are text, and load()
    // compares with the same "1".
    db::set_settings(
        {{QStringLiteral("auto_backup_enabled"), enabled ? QStringLiteral("1") : QStringLiteral("0")},
         {QStringLiteral("auto_backup_path"), folder}});
    // Shows the trimmed path, so the field matches what was stored.
    m_path->setText(folder);
    // The copy is off, or its folder has just passed the check.
    m_status->hide();
    prompt::info(&view(), QStringLiteral("Sauvegarde automatique"),
                 QStringLiteral("Parametres de sauvegarde automatique enregistres."));
}
