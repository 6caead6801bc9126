// Typed and stored text full of markup, shown on every screen and dialog
// that can be reached without a window system: every label shows those
// characters, never what they would mean as rich text.
#include "database/appointments.h"
#include "database/catalogues.h"
#include "database/consultations.h"
#include "database/documents.h"
#include "database/invoices.h"
#include "database/patients.h"
#include "database/prescriptions.h"
#include "database/settings.h"
#include "rules/agenda_rules.h"
#include "support/screen_fixture.h"
#include "views/appointments/agenda_view.h"
#include "views/base/list_panel.h"
#include "views/base/prompt.h"
#include "views/settings/dialogs/convention_dialog.h"
#include "views/settings/dialogs/doc_template_dialog.h"
#include "views/settings/dialogs/flash_prescription_dialog.h"
#include "views/settings/dialogs/whatsapp_template_dialog.h"
#include "views/settings/settings_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The leading quote and bracket would end a quoted attribute, so this name also strikes where a
// value is put inside a tag and not just between tags.
const QString kFirstName = QStringLiteral("\"><img src=x onerror=alert(2)>");
const QString kLastName = QStringLiteral("<i>Benali</i>");
const QString kTitle = QStringLiteral("<b>Gras</b> & <u>Co</u>");
const QString kConvention = QStringLiteral("<b>CNAS</b> <img src=x>");
const QString kDoctor = QStringLiteral("Dr <i>x</i>");
const QString kMedication = QStringLiteral("<s>Doliprane</s>");
const QString kAct = QStringLiteral("<h1>ECG</h1>");
const QString kReason = QStringLiteral("<font color=red>Controle</font>");
const QString kFileName = QStringLiteral("<u>scan</u>.pdf");
const QString kPreset = QStringLiteral("<b>Angine</b>");
// holds_hostile searches for these values and no others, so a new constant has to join the list to
// be looked for in rich labels and tooltips. The list copies the strings as the program loads, and
// must therefore stay below them in the file.
const QStringList kHostile = {kFirstName,  kLastName, kTitle,  kConvention, kDoctor,
                              kMedication, kAct,      kReason, kFileName,   kPreset};

class PlainTextLabels : public ScreenTestBase {
protected:
    // The window is opened last, when the settings and records are already stored, so its screens
    // are built over the hostile values. The saves depend on each other: the act's id keys the
    // convention's price, the convention's id goes into the patient, and the patient's id goes
    // into every dated record.
    void SetUp() override {
        ScreenTestBase::SetUp();
        db::set_setting(QStringLiteral("doctor_display_name"), kDoctor);
        m_act = db::save_medical_act({{"name", kAct}, {"code", "ECGX"}, {"default_price", 800}});
        // The price of 700 is tied to the act just saved, which gives the convention dialog a row
        // where the act's name has to appear.
        m_convention = db::save_convention_with_prices(
            {{"entity_name", kConvention}, {"discount_type", "fixed"}}, db::ActPrices{{m_act, 700.0}});
        const qint64 patient = db::save_patient(
            {{"last_name", kLastName}, {"first_name", kFirstName}, {"convention_id", m_convention}});
        const QString today = fixed_now().date().toString(Qt::ISODate);
        db::save_appointment({{"patient_id", patient},
                              {"appointment_date", today},
                              {"start_time", "10:00"},
                              {"end_time", "10:15"},
                              {"reason", kReason}});
        const qint64 consultation = db::save_consultation({{"patient_id", patient},
                                                           {"consultation_date", today},
                                                           {"reason", kReason},
                                                           {"diagnosis", kAct}});
        // The test creates no file at this path. The row alone is enough, since what is looked for
        // on the consultations screen is file_name.
        db::save_attachment({{"patient_id", patient},
                             {"consultation_id", consultation},
                             {"file_name", kFileName},
                             {"file_path", "/nulle/part/scan.pdf"},
                             {"label", kReason}});
        // The braces nest three deep: a list of prescribed lines, one record in it, then the
        // record's field and value pairs.
        db::save_prescription({{"patient_id", patient}, {"prescription_date", today}},
                              {{{"medication_name", kMedication}, {"dosage", "<b>1g</b>"}}});
        db::save_document({{"patient_id", patient},
                           {"document_type", "certificate"},
                           {"title", kTitle},
                           {"content", kTitle}});
        db::save_invoice({{"patient_id", patient},
                          {"invoice_date", today},
                          {"act_code", "ECGX"},
                          {"act_description", kAct},
                          {"base_amount", 700},
                          {"total_amount", 700}});
        // The three ids from here on are kept because the edit dialogs are opened by id and load
        // the stored row themselves.
        m_preset = db::save_flash_prescription(kPreset, {{{"medication_name", kMedication}}});
        m_template = db::save_custom_template({{"name", kPreset}, {"category", kAct}, {"content", kTitle}});
        m_message = db::save_whatsapp_template({{"name", kPreset}, {"message", kTitle}});
        open_window();
    }

    // Looks for a whole value in its raw form. Once escaped, "<b>Angine</b>" reads
    // "&lt;b&gt;Angine&lt;/b&gt;" and no longer matches, which is how label_texts tells escaped
    // rich text from unescaped.
    static bool holds_hostile(const QString& text) {
        return std::any_of(kHostile.begin(), kHostile.end(),
                           [&](const QString& h) { return text.contains(h); });
    }

    // The texts of every label under root, each checked: plain text, or
    // rich text that the program wrote with every value escaped; and every
    // tooltip that Qt would read as rich text escaped too. One failure per
    // place names the texts at fault.
    static QStringList label_texts(const QWidget* root, const QString& where) {
        QStringList texts;
        QStringList at_fault;
        // findChildren goes down through all levels and includes hidden labels, so a label counts
        // even when it is not on view at that moment.
        for (const QLabel* label : root->findChildren<QLabel*>()) {
            texts << label->text();
            // Plain text passes whatever it holds, and rich text passes if no raw value is in it.
            // Any other format fails even with harmless words: under AutoText, Qt would decide
            // from the content, so the next stored value could turn the label into rich text.
            if (label->textFormat() != Qt::PlainText &&
                (label->textFormat() != Qt::RichText || holds_hostile(label->text())))
                at_fault << QStringLiteral("\"%1\" (format %2)").arg(label->text()).arg(label->textFormat());
        }
        for (const QWidget* widget : root->findChildren<QWidget*>()) {
            const QString tip = widget->toolTip();
            // A tooltip has no format of its own to set. Qt guesses from its text, so the same
            // guess is used here to pick the ones where a raw value would be read as markup.
            if (Qt::mightBeRichText(tip) && holds_hostile(tip))
                at_fault << QStringLiteral("tooltip \"%1\"").arg(tip);
        }
        // The same text often stands on several labels; one mention of it is enough in the failure
        // message.
        at_fault.removeDuplicates();
        EXPECT_TRUE(at_fault.isEmpty()) << where.toStdString() << ": " << at_fault.join(", ").toStdString();
        return texts;
    }

    // Every text of `shown` stands whole in one of the labels.
    static void expect_shown(const QStringList& texts, const QStringList& shown, const QString& where) {
        // A label may put its own caption around the value, hence contains and not equality. With
        // an empty list the loop checks nothing, and the caller relies on label_texts alone.
        for (const QString& s : shown)
            EXPECT_TRUE(
                std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return t.contains(s); }))
                << where.toStdString() << ": no label shows \"" << s.toStdString() << "\"";
    }

    // Shows the screen and, on a list screen, opens its first row.
    void open_screen(const QString& name) {
        // The screen is shown before it is fetched with view(), because a window starts with its
        // first screen only and gains the others later.
        window().show_view(name);
        if (auto* panel = window().view(name)->findChild<ListPanel*>()) {
            // Row 0 must exist before it is selected. A failed ASSERT leaves only this helper, so
            // the test still goes on to check the labels of that screen.
            ASSERT_GT(panel->row_count(), 0) << name.toStdString();
            select_row(panel->list(), 0);
        }
        process_events();
    }

    qint64 m_act = 0;
    qint64 m_convention = 0;
    qint64 m_preset = 0;
    qint64 m_template = 0;
    qint64 m_message = 0;
};

TEST_F(PlainTextLabels, EveryScreenShowsStoredMarkupAsItsCharacters) {
    // The labels are expected to give the first name, a space, then the last name, so both hostile
    // values must stand side by side in one label.
    const QString patient_name = kFirstName + u' ' + kLastName;
    struct Case {
        QString screen;
        QStringList shown;
    };
    // An empty list does not exempt a screen: its labels and tooltips still go through
    // label_texts, but no particular value has to appear.
    const Case cases[] = {
        {"dashboard", {kDoctor}},
        {"patients", {}},
        {"appointments", {patient_name, kReason}},
        {"consultations", {kFileName}},
        {"prescriptions", {kMedication}},
        {"documents", {kTitle, QStringLiteral("Patient: ") + patient_name}},
        {"billing", {QStringLiteral("Convention: ") + kConvention}},
        {"besoins", {}},
        {"settings", {}},
    };
    for (const Case& c : cases) {
        open_screen(c.screen);
        // The whole window is searched, not just the screen, so the labels around it are checked
        // again in each state.
        expect_shown(label_texts(&window(), c.screen), c.shown, c.screen);
    }

    auto* agenda = dynamic_cast<AppointmentsView*>(window().view("appointments"));
    ASSERT_TRUE(agenda);
    // The loop above saw the agenda only in the mode it opens in. These two modes are set by hand,
    // and the check is made inside label_texts, so its result can be dropped.
    for (const auto mode : {agenda_rules::Mode::Week, agenda_rules::Mode::Month}) {
        window().show_view("appointments");
        agenda->set_mode(mode);
        label_texts(&window(), "agenda");
    }

    auto* settings = dynamic_cast<SettingsView*>(window().view("settings"));
    ASSERT_TRUE(settings);
    // The keys come from the view itself, so a section added to the settings is covered without a
    // change here.
    for (const QString& key : settings->section_keys()) {
        window().show_view("settings");
        settings->show_section(key);
        label_texts(&window(), QStringLiteral("settings ") + key);
    }
}

TEST_F(PlainTextLabels, TheEditDialogsShowStoredMarkupAsItsCharacters) {
    // The dialogs want a callback for after a save. Nothing is saved here, so it does nothing.
    const auto reload = [] {};
    QWidget* parent = &window();
    struct Case {
        QString name;
        // A function and not a ready dialog, so each one is built in its own turn, after the one
        // before it has been deleted.
        std::function<QWidget*()> open;
        QStringList shown;
    };
    const Case cases[] = {
        {"preset", [&] { return new FlashPrescriptionDialog(parent, m_preset, reload); }, {kMedication}},
        {"template", [&] { return new DocTemplateDialog(parent, m_template, reload); }, {}},
        {"convention", [&] { return new ConventionDialog(parent, m_convention, reload); }, {kAct}},
        {"message", [&] { return new WhatsAppTemplateDialog(parent, m_message, reload); }, {}},
    };
    for (const Case& c : cases) {
        QWidget* dialog = c.open();
        process_events();
        expect_shown(label_texts(dialog, c.name), c.shown, c.name);
        dialog->close();
        // No events are processed between close() and this delete, so a deletion that closing
        // might have deferred cannot free the dialog first.
        delete dialog;
    }
}

// A screen that fails to build shows its failure, whatever the failure says.
TEST_F(PlainTextLabels, AnErrorPanelShowsTheFailureAsItsCharacters) {
    // Works on a copy of the default table and replaces one factory, so the other screens still
    // build as usual.
    ScreenTable screens = default_screens();
    for (ScreenEntry& entry : screens)
        if (entry.name == "documents")
            entry.factory = [](QWidget*, AppContext*) -> BaseView* {
                // The text becomes "<b><b>Gras</b> & <u>Co</u>", and the expectation below wants
                // all of it, the first unclosed tag included.
                throw std::runtime_error("<b>" + kTitle.toStdString());
            };
    open_window(screens);
    window().show_view("documents");
    expect_shown(label_texts(&window(), "error panel"), {QStringLiteral("<b>") + kTitle}, "error panel");
}

// The real message box, as the user meets it: the typed text in it is plain.
TEST_F(PlainTextLabels, AMessageBoxShowsTypedMarkupAsItsCharacters) {
    // Removes the fixture's recording service, so that prompt::error opens a real QMessageBox that
    // can be inspected.
    prompt::set_service(nullptr);
    // Starts at a value the test does not accept, so the check below also fails if the callback
    // never reached the box.
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    // Queued before the prompt because prompt::error blocks in the box's own event loop, and that
    // loop is what runs this callback. The captured locals are still alive then, since the call
    // has not returned.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        format = box->textFormat();
        text = box->text();
        // The click ends the modal loop. It comes after the reads because the box may be gone once
        // prompt::error returns.
        box->buttons().first()->click();
    });
    prompt::error(&window(), "Erreur", QStringLiteral("Patient ") + kFirstName);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(text, QStringLiteral("Patient ") + kFirstName);
}

} // namespace
