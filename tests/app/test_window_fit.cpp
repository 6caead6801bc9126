// What the screens show whole at the window sizes a practice uses: every
// column of every list, and the patient form in its panel.
#include "database/catalogues.h"
#include "database/connection.h"
#include "database/consultations.h"
#include "database/documents.h"
#include "database/invoices.h"
#include "database/patients.h"
#include "database/prescriptions.h"
#include "support/screen_fixture.h"
#include "views/base/list_panel.h"
#include "views/base/rounded_button.h"
#include "views/base/style.h"
#include "views/patients/patient_form.h"
#include "views/patients/patients_view.h"
#include "views/settings/settings_view.h"

#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

class WindowFit : public ScreenTestBase {
protected:
    // The window opens only after the base setup. Tests that save rows afterwards open it again.
    void SetUp() override {
        ScreenTestBase::SetUp();
        open_window();
    }
    // Layouts and splitters settle only when their events are handled, so the events run here,
    // before a caller reads any width.
    void resize_window(int width, int height) {
        window().resize(width, height);
        process_events();
    }
};

// At the default size and above, the patient form opens with the room it
// needs and shows every field without sideways scrolling; the list keeps at
// least its minimum. Below that size the form scrolls sideways.
TEST_F(WindowFit, ThePatientFormFitsItsPanelAtTheDefaultSizeAndAbove) {
    // The long values are saved before the loop opens its windows, so the form is measured with
    // them and not with short text that would fit anyway.
    const qint64 convention = db::save_convention(
        {{"entity_name", "Mutuelle Generale des Travailleurs de l'Education et de la Culture"}});
    db::save_patient({{"last_name", "Boumediene-Abdelkrim"},
                      {"first_name", "Mohamed-Seddik Abdelhamid"},
                      {"wilaya", "69 - El Abiodh Sidi Cheikh"},
                      {"address", "Cite des 1200 logements, batiment 14, escalier B"},
                      {"convention_id", convention}});
    struct Case {
        QSize window;
        bool fits;
    };
    // The last case is deliberately too small: at 1000x600 the form is expected not to fit, and
    // the other branch below says how the width is then shared.
    for (const Case& c : {Case{{1200, 750}, true}, Case{{1366, 768}, true}, Case{{1000, 600}, false}}) {
        const std::string at = std::to_string(c.window.width()) + "x" + std::to_string(c.window.height());
        open_window();
        resize_window(c.window.width(), c.window.height());
        window().show_view("patients");
        auto* view = dynamic_cast<PatientsView*>(window().view("patients"));
        ASSERT_TRUE(view);
        // Taken while no patient is selected, so it is the list's width before the form claims its
        // share.
        const int list_before = view->splitter()->sizes().value(0);
        // Selecting the row is what brings up the form, so form() is read only after the events
        // have run.
        select_row(view->patient_list(), 0);
        process_events();
        PatientForm* form = view->form();
        ASSERT_TRUE(form) << at;
        const QList<int> sizes = view->splitter()->sizes();
        EXPECT_GE(sizes.value(0), view->splitter()->widget(0)->minimumWidth()) << at;
        EXPECT_LE(sizes.value(0), list_before) << at << ": the list gives room, never takes it";
        // A scroll bar maximum of 0 means nothing lies beyond the viewport. The second check
        // compares the viewport with the smallest width the form's content accepts, so the first
        // can't pass just because the content was squeezed.
        if (c.fits) {
            EXPECT_EQ(form->horizontalScrollBar()->maximum(), 0) << at << ": the form scrolls sideways";
            EXPECT_GE(form->viewport()->width(), form->widget()->minimumSizeHint().width()) << at;
        } else {
            // In the narrow window the list has given all it can and stands exactly at its minimum
            // width. The remaining shortage falls on the form.
            EXPECT_EQ(sizes.value(0), view->splitter()->widget(0)->minimumWidth()) << at;
        }
    }
    // With room enough, the form gets the width at which its fields show
    // all their characters.
    open_window();
    resize_window(1366, 768);
    window().show_view("patients");
    auto* view = dynamic_cast<PatientsView*>(window().view("patients"));
    select_row(view->patient_list(), 0);
    process_events();
    // This asks for more than the loop does: sizeHint() is the width the form prefers, not the
    // least its content accepts.
    EXPECT_GE(view->splitter()->sizes().value(1), view->form()->sizeHint().width());
}

// The widest values a large practice's lists show: ids of seven digits,
// dates, the longest labels of the code lists, amounts. Free texts stay
// short so that every cell of every list must show whole.
class WideValues : public WindowFit {
protected:
    // Calls ScreenTestBase::SetUp() and not the parent's, because the parent would open the window
    // at once. Here it opens last, when every row is already stored.
    void SetUp() override {
        ScreenTestBase::SetUp();
        {
            // The inner block ends this connection before the save functions below start writing.
            db::Connection conn(db::Access::Write);
            for (const char* table : {"patients", "consultations", "prescriptions", "documents", "invoices",
                                      "flash_prescriptions", "document_templates", "conventions",
                                      "whatsapp_alert_templates", "medical_acts"}) {
                // sqlite_sequence has no unique key on name, so a plain insert could leave two
                // counters for one table. The old row goes first, if there is one. AUTOINCREMENT
                // then continues from the stored number: with 9999990, the next id is 9999991,
                // which has seven digits.
                conn.execute("DELETE FROM sqlite_sequence WHERE name = ?1", {QString::fromLatin1(table)});
                conn.execute("INSERT INTO sqlite_sequence (name, seq) VALUES (?1, 9999990)",
                             {QString::fromLatin1(table)});
            }
            conn.commit();
        }
        const QString today = fixed_now().date().toString(Qt::ISODate);
        const qint64 patient = db::save_patient({{"last_name", "A"},
                                                 {"first_name", "B"},
                                                 {"birth_date", "1920-12-28"},
                                                 {"phone", "0555 00 00 00"},
                                                 {"wilaya", "16 - Alger"}});
        db::save_consultation({{"patient_id", patient}, {"consultation_date", today}, {"reason", "A"}});
        db::Records lines;
        // Twelve lines make a count of them two digits wide. The same lines serve the prescription
        // and the flash prescription.
        for (int i = 0; i < 12; ++i)
            lines.push_back({{"medication_name", "A"}});
        db::save_prescription({{"patient_id", patient}, {"prescription_date", today}}, lines);
        db::save_document(
            {{"patient_id", patient}, {"document_type", "referral"}, {"title", "T"}, {"content", "C"}});
        db::save_document({{"patient_id", patient}, {"document_type", "aptitude"}, {"title", "T"}});
        // One invoice for each status, so both labels get measured.
        for (const char* status : {"pending", "refunded"})
            db::save_invoice({{"patient_id", patient},
                              {"invoice_date", today},
                              {"total_amount", 999999},
                              {"payment_status", QString::fromLatin1(status)}});
        db::save_flash_prescription("A", lines);
        db::save_custom_template({{"name", "A"}, {"category", "B"}});
        db::save_convention(
            {{"entity_name", "A"}, {"entity_type", "Entreprise"}, {"discount_percent", 12.5}});
        db::save_whatsapp_template({{"name", "A"}, {"message", "B"}});
        db::save_medical_act(
            {{"name", "A"}, {"code", "C"}, {"default_price", 999999.99}, {"category", "Administratif"}});
        open_window();
    }

    // Every heading and every cell of every list under root shows whole.
    static void expect_whole(const QWidget* root, const QString& where) {
        // Headings and cells are measured in different fonts, each with its own margin. A heading
        // 50 pixels wide needs a column of at least 62, a cell text of the same width at least 58.
        const QFontMetrics heading(app_font(9, true));
        // The search goes down through all descendants. A root without a list passes with nothing
        // checked, so a caller that needs rows must check for them itself.
        for (const QTreeWidget* list : root->findChildren<QTreeWidget*>()) {
            const QFontMetrics cell(list->font());
            for (int c = 0; c < list->columnCount(); ++c) {
                const QString title = list->headerItem()->text(c);
                EXPECT_GE(list->columnWidth(c), heading.horizontalAdvance(title) + 12)
                    << where.toStdString() << ": heading " << title.toStdString();
                for (int r = 0; r < list->topLevelItemCount(); ++r) {
                    const QString text = list->topLevelItem(r)->text(c);
                    EXPECT_GE(list->columnWidth(c), cell.horizontalAdvance(text) + 8)
                        << where.toStdString() << ": \"" << text.toStdString() << "\" under "
                        << title.toStdString();
                }
            }
        }
    }
};

TEST_F(WideValues, EveryListShowsItsIdsDatesLabelsAndAmountsWhole) {
    for (const QString name : {"patients", "consultations", "prescriptions", "documents", "billing"}) {
        window().show_view(name);
        const auto* panel = window().view(name)->findChild<ListPanel*>();
        ASSERT_TRUE(panel);
        // An empty list would pass the width check on its headings alone, so rows are required
        // first.
        EXPECT_GT(panel->row_count(), 0) << name.toStdString();
        expect_whole(window().view(name), name);
    }
    window().show_view("settings");
    auto* settings = dynamic_cast<SettingsView*>(window().view("settings"));
    ASSERT_TRUE(settings);
    // Each section is shown before its frame is measured. Sections that hold no list add no
    // checks.
    for (const QString& key : settings->section_keys()) {
        settings->show_section(key);
        expect_whole(settings->section_frame(key), QStringLiteral("settings ") + key);
    }
}

// At the default size, with no form open, a list shows all its columns:
// none lies past its right edge.
TEST_F(WideValues, ListsOpenWithEveryColumnInView) {
    resize_window(1200, 750);
    const QFontMetrics heading(app_font(9, true));
    for (const QString name : {"patients", "consultations", "prescriptions", "documents", "billing"}) {
        window().show_view(name);
        process_events();
        QTreeWidget* list = window().view(name)->findChild<ListPanel*>()->list();
        // The horizontal range is 0 only when all columns together fit the viewport.
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << name.toStdString();
        const int last = list->columnCount() - 1;
        // A list could avoid scrolling by squeezing its last column, so that column must still
        // hold its heading plus the same 12 pixel margin.
        EXPECT_GE(list->columnWidth(last), heading.horizontalAdvance(list->headerItem()->text(last)) + 12)
            << name.toStdString();
    }
}

// At the window's minimum size, the WhatsApp card's buttons lie inside the
// settings page's view, with no sideways scrolling to reach them.
TEST_F(WindowFit, TheWhatsAppButtonsStayInViewAtTheMinimumSize) {
    resize_window(1000, 600);
    window().show_view("settings");
    auto* settings = dynamic_cast<SettingsView*>(window().view("settings"));
    ASSERT_TRUE(settings);
    settings->show_section("whatsapp");
    process_events();
    const QWidget* viewport = settings->page()->viewport();
    const auto buttons = settings->section_frame("whatsapp")->findChildren<RoundedButton*>();
    // Without this check the loop below would pass when no button is found.
    ASSERT_FALSE(buttons.isEmpty());
    for (const RoundedButton* button : buttons) {
        // The point at x = width lies just past the button's last pixel, and mapTo() turns it into
        // viewport coordinates. A button starting at 700 and 120 wide gives 820, which the
        // viewport must be at least as wide as. mapTo() needs the viewport to be an ancestor of
        // the button.
        const int right = button->mapTo(viewport, QPoint(button->width(), 0)).x();
        EXPECT_LE(right, viewport->width()) << button->text().toStdString();
    }
}

} // namespace
