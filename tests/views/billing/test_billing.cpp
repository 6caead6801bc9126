/*
 * Drives BillingView and its InvoiceForm as a user would: a test fills the boxes, presses a
 * button, then reads the outcome from the invoices table, the audit rows, the prompts, the
 * exported CSV or the printed pages. The fixture opens the screen and stores one patient before
 * each test. Rows written straight to the database reach the list only after a reload, hence the
 * refresh() calls that follow them. Answers to questions and save dialogs are queued before the
 * click that asks for them. Expected dates rest on a test clock that starts at 2026-06-10 and that
 * some tests move.
 */
#include "app/main_window.h"
#include "database/database.h"
#include "support/printed_pages.h"
#include "support/screen_fixture.h"
#include "support/store_faults.h"
#include "utils/clock.h"
#include "utils/csv.h"
#include "views/base/autocomplete_entry.h"
#include "views/base/file_choice.h"
#include "views/base/print_page.h"
#include "views/base/rounded_button.h"
#include "views/base/style.h"
#include "views/billing/billing_view.h"
#include "views/billing/invoice_form.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

using prompt::Answer;

// Owns only the PrintedPages object; m_view and m_window are borrowed from ScreenTest and are
// valid between SetUp and TearDown. m_patient is the id of the stored patient Duvizu, who has no
// convention.
class BillingScreen : public ScreenTest<BillingView> {
protected:
    // The base SetUp must run first, since view(), window() and the database used below come from
    // it.
    void SetUp() override {
        ScreenTest::SetUp();
        m_pages = std::make_unique<PrintedPages>();
        m_view = view();
        m_window = &window();
        m_patient = db::save_patient({{"last_name", "Duvizu"}, {"first_name", "Amel"}});
    }
    // The screen goes down before m_pages is released, so the page capture outlives whatever the
    // view still does while closing.
    void TearDown() override {
        ScreenTest::TearDown();
        m_pages.reset();
    }
    // Fixes the clock at 09:30 of the given day. The day is captured by value because the function
    // outlives this call; a view already open shows the new day only once it is refreshed.
    static void set_today(const QDate& day) {
        utils::set_clock([day] { return QDateTime(day, QTime(9, 30)); });
    }

    // Asked of the view on each call and not kept in a member, so that it follows the form that is
    // open now.
    InvoiceForm* form() const { return m_view->form(); }
    QLineEdit* box(const char* key) const { return form()->amount_box(QString::fromLatin1(key)); }
    QColor convention_colour() const {
        return form()->convention_label()->palette().color(QPalette::WindowText);
    }
    // Returns the first button with exactly this caption, or null when there is none.
    RoundedButton* button(const QString& caption) const {
        for (auto* b : m_view->findChildren<RoundedButton*>())
            if (b->text() == caption)
                return b;
        return nullptr;
    }
    // Clears the box, then enters the text key by key, so handlers of text changes see an empty
    // box and each partial value before the final one.
    static void type(QLineEdit* edit, const QString& text) {
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // A label the box does not hold gives index -1, which clears the selection instead of failing.
    static void choose(QComboBox* box, const QString& label) { box->setCurrentIndex(box->findText(label)); }
    // Builds the text the patient entry works with, for example "Duvizu Amel (1)". The id in
    // parentheses is what ties the text to a patient.
    QString reference(qint64 id, const QString& last, const QString& first) const {
        return QString("%1 %2 (%3)").arg(last, first).arg(id);
    }
    // A pick from the suggestion list, as the entry reports it.
    void pick(qint64 id, const QString& last, const QString& first) {
        // Both steps matter: the first puts the reference in the entry, the second runs the view's
        // handler, which applies the convention's price.
        form()->patient_entry()->setText(reference(id, last, first));
        m_view->on_patient_select(reference(id, last, first));
    }
    // The convention is saved first, as the patient row needs its id.
    qint64 patient_with_convention(const db::Record& convention, const QString& last) {
        const qint64 c = db::save_convention(convention);
        return db::save_patient({{"last_name", last}, {"first_name", "X"}, {"convention_id", c}});
    }
    // Opens a new connection on each call, so it sees what is committed at that moment. Ordering
    // by id makes back() the invoice inserted last.
    static db::Records invoices() {
        db::Connection conn(db::Access::Read);
        return conn.query("SELECT * FROM invoices ORDER BY id");
    }
    // Stores an invoice without going through the form. A patient of 0 stands for m_patient, and
    // the base equals the total, so no surcharge is involved.
    qint64 add_invoice(const QString& date, double total, qint64 patient = 0) {
        return db::save_invoice({{"patient_id", patient ? patient : m_patient},
                                 {"invoice_date", date},
                                 {"total_amount", total},
                                 {"base_amount", total}});
    }
    QStringList column(int c) const { return ScreenTestBase::column(m_view->invoice_list(), c); }

    std::unique_ptr<PrintedPages> m_pages;
    MainApplication* m_window = nullptr;
    BillingView* m_view = nullptr;
    qint64 m_patient = 0;
};

// With the clock at 2026-06-10, the period runs from the first of the month to today and a new
// invoice is dated today.
TEST_F(BillingScreen, NewFormOpensWithTheConsultationPrice) {
    EXPECT_EQ(m_view->start_box()->text(), "2026-06-01");
    EXPECT_EQ(m_view->end_box()->text(), "2026-06-10");
    ASSERT_TRUE(m_view->placeholder());
    click(m_view->header_button("+ Nouvelle Facture"));
    ASSERT_TRUE(form());
    EXPECT_EQ(box("base_amount")->text(), "1500");
    EXPECT_EQ(box("surcharge")->text(), "0");
    EXPECT_EQ(form()->total_label()->text(), "Total: 1 500 DA");
    EXPECT_EQ(form()->date_box()->text(), "2026-06-10");
    EXPECT_EQ(form()->act_code_box()->text(), "C");
    EXPECT_EQ(form()->description_box()->text(), "Consultation");
    // Index -1 means that no payment method is chosen, whereas the status starts with a value.
    EXPECT_EQ(form()->method_box()->currentIndex(), -1);
    EXPECT_EQ(form()->status_box()->currentText(), "En attente");

    // Act "C" priced otherwise, then gone: its price to the centime, then 1500.
    const auto act = db::get_act_by_code("C");
    ASSERT_TRUE(act);
    // The base box keeps the centimes, 1799.90, while the total label rounds to whole dinars, 1
    // 800.
    db::save_medical_act({{"default_price", 1799.9}}, act->integer(u"id"));
    m_view->new_invoice();
    EXPECT_EQ(box("base_amount")->text(), "1799.90");
    EXPECT_EQ(form()->total_label()->text(), "Total: 1 800 DA");
    db::delete_medical_act(act->integer(u"id"));
    m_view->new_invoice();
    EXPECT_EQ(box("base_amount")->text(), "1500");
}

// The total is base plus surcharge, 1500 + 500 = 2000. The share boxes are stored as typed but
// never enter the sum, even at 999999.
TEST_F(BillingScreen, SurchargeMakesTheTotalSharesDoNot) {
    m_view->new_invoice();
    form()->set_patient(m_patient, reference(m_patient, "Duvizu", "Amel"));
    type(box("surcharge"), "500");
    EXPECT_EQ(form()->total_label()->text(), "Total: 2 000 DA");
    type(box("patient_share"), "999999");
    EXPECT_EQ(form()->total_label()->text(), "Total: 2 000 DA");
    // Set in one go and not typed, so the label does not pass through the totals of "1" and "15"
    // on the way to the invalid "15x".
    box("base_amount")->setText("15x");
    EXPECT_EQ(form()->total_label()->text(), "Total: 2 000 DA") << "a box that is no number keeps the line";
    type(box("base_amount"), "1500");
    click(form()->button("Enregistrer"));

    const db::Records rows = invoices();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].real(u"total_amount"), 2000.0);
    EXPECT_EQ(rows[0].real(u"patient_share"), 999999.0);
    // A method left unchosen is stored as an empty text, and an unpaid invoice gets no payment
    // date.
    EXPECT_EQ(rows[0].text(u"payment_method"), "");
    EXPECT_EQ(rows[0].text(u"payment_status"), "pending");
    EXPECT_EQ(rows[0].text(u"payment_date"), "");
    // The number is F, the year 2026 and a five-digit counter that starts at 00001.
    EXPECT_EQ(rows[0].text(u"invoice_number"), "F202600001");
    const db::Records audits = audit_rows("CREATE");
    ASSERT_EQ(audits.size(), 1u);
    EXPECT_EQ(audits[0].text(u"entity_type"), "facture");
    EXPECT_EQ(audits[0].text(u"details"), "Montant: 2000.0");
    // A plain save closes the form and drops the selection, so the delete button that follows has
    // nothing to act on and asks for an invoice.
    EXPECT_TRUE(m_view->placeholder());
    EXPECT_EQ(m_view->total_label()->text(), "Total: 2 000 DA");
    EXPECT_FALSE(m_view->selected_invoice());
    click(m_view->header_button("Supprimer"));
    EXPECT_EQ(prompts().back().text, "Selectionnez une facture.");
}

// 1500.10 + 500.35 is 2000.4499999999998 in binary: the total is stored,
// exported and audited as the 2000.45 it is.
TEST_F(BillingScreen, ATotalOfCentimesIsStoredExportedAndAuditedToTheCentime) {
    m_view->new_invoice();
    form()->set_patient(m_patient, reference(m_patient, "Duvizu", "Amel"));
    type(box("base_amount"), "1500.10");
    type(box("surcharge"), "500.35");
    click(form()->button("Enregistrer"));
    ASSERT_TRUE(prompts().empty()) << prompts()[0].text.toStdString();

    // The stored value is compared exactly, so a sum left unrounded as 2000.4499999999998 would
    // fail here.
    const db::Records rows = invoices();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].real(u"total_amount"), 2000.45);
    EXPECT_EQ(rows[0][u"total_amount"].to_text(), "2000.45"); // shortest form of the stored double
    EXPECT_EQ(audit_rows("CREATE").at(0).text(u"details"), "Montant: 2000.45");

    // A total stored unrounded by another program is written rounded.
    add_invoice("2026-06-09", 2000.4499999999998);
    // Loads the row just added behind the view's back; the export writes what the list holds.
    m_view->refresh();
    answer_save(QDir(home()).filePath("factures.csv"));
    click(m_view->header_button("Exporter"));
    QFile file(QDir(home()).filePath("factures.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains("2000.4499")) << bytes.toStdString();
    const auto csv = utils::parse_csv(QString::fromUtf8(bytes));
    // The header and two invoices.
    ASSERT_EQ(csv.size(), 3u);
    // Columns are looked up by header name, so the test does not depend on their order.
    const int total = static_cast<int>(csv[0].indexOf("total_amount"));
    const int base = static_cast<int>(csv[0].indexOf("base_amount"));
    const int surcharge = static_cast<int>(csv[0].indexOf("surcharge"));
    // The list runs from the newest date to the oldest: row 1 is the invoice of 10 June made in
    // the form, row 2 the one of 9 June.
    EXPECT_EQ(csv[1][total], "2000.45");
    EXPECT_EQ(csv[1][base], "1500.1");
    EXPECT_EQ(csv[1][surcharge], "500.35");
    EXPECT_EQ(csv[2][total], "2000.45");

    // Reopened, the form shows the stored amounts to the centime.
    m_view->show_form(rows[0].integer(u"id"));
    // A stored amount comes back in its shortest form, 1500.1, unlike an act's price, which a new
    // form pads to two decimals.
    EXPECT_EQ(box("base_amount")->text(), "1500.1");
    EXPECT_EQ(box("surcharge")->text(), "500.35");
}

// The accepted range is 0 to 100 000 000 DA. One amount above it and one below it are tried, each
// through a different save button, and the message must start with the label of the box at fault.
TEST_F(BillingScreen, AmountsBeyondWhatAPracticeBillsAreRefusedNamingTheField) {
    m_view->new_invoice();
    form()->set_patient(m_patient, reference(m_patient, "Duvizu", "Amel"));
    type(box("base_amount"), "99999999999999999999999");
    click(form()->button("Enregistrer"));
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].title, "Erreur");
    EXPECT_EQ(prompts()[0].text, "Montant (DA) : le montant doit etre compris entre 0 et 100 000 000 DA.");
    type(box("base_amount"), "1500");
    type(box("mutual_share"), "-20");
    click(form()->button("Enreg. + Imprimer"));
    EXPECT_TRUE(prompts().back().text.startsWith("Part mutuelle : le montant doit"))
        << prompts().back().text.toStdString();
    // Validation comes before both storing and printing, so neither a row nor a page may exist.
    EXPECT_TRUE(invoices().empty());
    EXPECT_TRUE(m_pages->names(INVOICE_PAGE_PREFIX).empty());
}

// The form stays open through the refusals, so the test mends one box at a time and saves the same
// form at the end.
TEST_F(BillingScreen, SaveRefusesMissingPatientBadDateAndAmounts) {
    m_view->new_invoice();
    click(form()->button("Enregistrer"));
    EXPECT_EQ(prompts().back().text, "Patient obligatoire.");
    // Free text without an id in parentheses names no patient, even though it contains the last
    // name of one.
    type(form()->patient_entry(), "Duvizu sans parentheses");
    click(form()->button("Enreg. + Imprimer"));
    EXPECT_EQ(prompts().back().text, "Patient obligatoire.");

    // Only the text is set here and no pick is reported; the last save below succeeds, so the id
    // is read from the entry's text.
    form()->patient_entry()->setText(reference(m_patient, "Duvizu", "Amel"));
    type(box("insurance_share"), "beaucoup");
    click(form()->button("Enregistrer"));
    EXPECT_EQ(prompts().back().title, "Erreur");
    EXPECT_TRUE(prompts().back().text.startsWith("Part CNAS")) << prompts().back().text.toStdString();
    type(box("insurance_share"), "0");
    // A well-formed date that does not exist, as February has no 31st day.
    type(form()->date_box(), "31/02/2025");
    click(form()->button("Enregistrer"));
    EXPECT_TRUE(prompts().back().text.startsWith("Date")) << prompts().back().text.toStdString();
    EXPECT_TRUE(invoices().empty());
    ASSERT_TRUE(form());

    // Day comes before month and leading zeros are optional: 4/3/2025 is 4 March, stored as
    // 2025-03-04.
    type(form()->date_box(), "4/3/2025");
    click(form()->button("Enregistrer"));
    ASSERT_EQ(invoices().size(), 1u);
    EXPECT_EQ(invoices()[0].text(u"invoice_date"), "2025-03-04");
}

// Covers the two discount types, a percentage off the base and dedicated prices for single acts,
// with a patient without convention between them.
TEST_F(BillingScreen, ConventionPricesApplyOnAPickOnly) {
    const qint64 ten = patient_with_convention(
        {{"entity_name", "CNAS"}, {"discount_type", "percentage"}, {"discount_percent", 10}}, "Dix");
    const qint64 fixed_c =
        db::save_convention({{"entity_name", "Sonatrach"}, {"discount_type", "fixed_prices"}});
    db::save_convention_act_prices(fixed_c, {{db::get_act_by_code("C")->integer(u"id"), 1200.0}});
    const qint64 fixed =
        db::save_patient({{"last_name", "Fixe"}, {"first_name", "X"}, {"convention_id", fixed_c}});
    const qint64 none = db::save_patient({{"last_name", "Sans"}, {"first_name", "X"}});

    m_view->new_invoice();
    pick(ten, "Dix", "X");
    // 1500 less 10 % is 1350.
    EXPECT_EQ(box("base_amount")->text(), "1350");
    EXPECT_EQ(form()->total_label()->text(), "Total: 1 350 DA");
    EXPECT_EQ(form()->convention_label()->text(), "Convention: CNAS - Reduction 10.0%");
    EXPECT_EQ(convention_colour(), QColor(style_color("success")));
    // A second pick starts again from the undiscounted amount.
    pick(ten, "Dix", "X");
    // Discounting the box's own content again would give 1215.
    EXPECT_EQ(box("base_amount")->text(), "1350");
    pick(none, "Sans", "X");
    EXPECT_EQ(form()->convention_label()->text(), "Pas de convention");
    EXPECT_EQ(convention_colour(), QColor(style_color("text_light")));
    // A patient without convention changes the label only; the amount left by the pick before
    // stays in the box.
    EXPECT_EQ(box("base_amount")->text(), "1350");
    pick(fixed, "Fixe", "X");
    EXPECT_EQ(box("base_amount")->text(), "1200");
    EXPECT_EQ(form()->convention_label()->text(), "Convention: Sonatrach - Tarifs dedies");
    // Another act has no dedicated price: the base stays.
    type(form()->act_code_box(), "V");
    // Typing an amount replaces the base, and the convention has a price for act C only, so the
    // next pick finds nothing to put in its place.
    type(box("base_amount"), "2000");
    pick(fixed, "Fixe", "X");
    EXPECT_EQ(box("base_amount")->text(), "2000");
    click(form()->button("Enregistrer"));
    EXPECT_EQ(invoices().back().integer(u"patient_id"), fixed);

    // The hand-off shows the convention but applies no price.
    ASSERT_TRUE(m_window->hand_off(screen::billing, ten));
    // The hand-off opens a new form, so the amount is the act's 1500 and not the 1350 that a pick
    // of the same patient would give.
    EXPECT_EQ(form()->patient_entry()->text(), reference(ten, "Dix", "X"));
    EXPECT_EQ(form()->convention_label()->text(), "Convention: CNAS - Reduction 10.0%");
    EXPECT_EQ(box("base_amount")->text(), "1500");
}

// The base box shows the convention's price as invoices use it, centimes
// included, whether a dedicated price or a percentage.
TEST_F(BillingScreen, ConventionPricesApplyToTheCentime) {
    const qint64 fixed_c =
        db::save_convention({{"entity_name", "Sonatrach"}, {"discount_type", "fixed_prices"}});
    db::save_convention_act_prices(fixed_c, {{db::get_act_by_code("C")->integer(u"id"), 1500.75}});
    const qint64 fixed =
        db::save_patient({{"last_name", "Fixe"}, {"first_name", "X"}, {"convention_id", fixed_c}});
    // A percentage with decimals, chosen so that the discounted price does not fall on a whole
    // dinar.
    const qint64 third = patient_with_convention(
        {{"entity_name", "Tiers"}, {"discount_type", "percentage"}, {"discount_percent", 33.333}}, "Tiers");

    m_view->new_invoice();
    pick(fixed, "Fixe", "X");
    EXPECT_EQ(box("base_amount")->text(), "1500.75");
    click(form()->button("Enregistrer"));
    EXPECT_EQ(invoices().back().real(u"total_amount"), 1500.75);

    m_view->new_invoice();
    // The discount starts from the typed amount: 1000 less 33.333 % is 666.67, which the total
    // label rounds to 667.
    type(box("base_amount"), "1000");
    pick(third, "Tiers", "X");
    EXPECT_EQ(box("base_amount")->text(), "666.67");
    EXPECT_EQ(form()->total_label()->text(), "Total: 667 DA");
}

// The payment date is set by the first save as paid. Later edits must not move it, nor does a
// return to pending clear it.
TEST_F(BillingScreen, PaymentDateIsSetWhenPaidAndKeptAfterwards) {
    m_view->new_invoice();
    form()->set_patient(m_patient, reference(m_patient, "Duvizu", "Amel"));
    choose(form()->status_box(), "Paye");
    choose(form()->method_box(), "Especes");
    click(form()->button("Enregistrer"));
    const qint64 id = invoices()[0].integer(u"id");
    EXPECT_EQ(invoices()[0].text(u"payment_date"), "2026-06-10");
    // The boxes show French labels, while the table stores codes: "Especes" becomes cash.
    EXPECT_EQ(invoices()[0].text(u"payment_method"), "cash");

    // Ten days later, so a date written again by the next save would show as 2026-06-20.
    set_today(QDate(2026, 6, 20));
    m_view->show_form(id);
    EXPECT_EQ(form()->status_box()->currentText(), "Paye");
    EXPECT_EQ(box("base_amount")->text(), "1500.0");
    type(form()->description_box(), "Consultation de controle");
    click(form()->button("Enregistrer"));
    EXPECT_EQ(invoices()[0].text(u"payment_date"), "2026-06-10");
    EXPECT_EQ(audit_rows("UPDATE").size(), 1u);

    m_view->show_form(id);
    choose(form()->status_box(), "En attente");
    click(form()->button("Enregistrer"));
    EXPECT_EQ(invoices()[0].text(u"payment_status"), "pending");
    EXPECT_EQ(invoices()[0].text(u"payment_date"), "2026-06-10");
}

// Neither code has an entry in its box, so both boxes show no selection. Saving without a choice
// must keep the stored code and not overwrite it with an empty one.
TEST_F(BillingScreen, UnknownStoredCodesSurviveAnEdit) {
    const qint64 id = db::save_invoice({{"patient_id", m_patient},
                                        {"invoice_date", "2025-03-02"},
                                        {"payment_method", "bitcoin"},
                                        {"payment_status", "disputed"}});
    m_view->show_form(id);
    EXPECT_EQ(form()->method_box()->currentIndex(), -1);
    EXPECT_EQ(form()->status_box()->currentIndex(), -1);
    click(form()->button("Enregistrer"));
    EXPECT_EQ(invoices()[0].text(u"payment_method"), "bitcoin");
    EXPECT_EQ(invoices()[0].text(u"payment_status"), "disputed");
}

TEST_F(BillingScreen, ListFilterTotalExportAndEmptyPeriod) {
    add_invoice("2024-12-31", 100);
    add_invoice("2025-01-01", 1500);
    add_invoice("2025-02-10", 2500);
    // An empty end box leaves the period open at that end. The start day itself is included, and
    // only the invoice of 31 December falls out.
    type(m_view->start_box(), "2025-01-01");
    m_view->end_box()->clear();
    click(button("Filtrer"));
    // The list shows dates as day/month/year, newest first.
    EXPECT_EQ(column(2), QStringList({"10/02/2025", "01/01/2025"}));
    EXPECT_EQ(column(4), QStringList({"2 500 DA", "1 500 DA"}));
    EXPECT_EQ(column(5), QStringList({"En attente", "En attente"}));
    // The total covers the rows shown: 2500 + 1500 = 4000, without the 100 filtered out.
    EXPECT_EQ(m_view->total_label()->text(), "Total: 4 000 DA");

    answer_save(QDir(home()).filePath("factures.csv"));
    click(m_view->header_button("Exporter"));
    const auto rows = utils::read_csv_file(QDir(home()).filePath("factures.csv"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].first(), "id");
    // The export adds the patient's name as last column, first name before last name, the reverse
    // of the reference in the entry.
    EXPECT_EQ(rows[0].last(), "patient_name");
    const int total = rows[0].indexOf("total_amount");
    EXPECT_EQ(rows[1][total], "2500.0");
    EXPECT_EQ(rows[2][total], "1500.0");
    EXPECT_EQ(rows[1].last(), "Amel Duvizu");

    // A save answer is ready, yet with no invoice in the period the export writes no file and
    // raises no prompt.
    answer_save(QDir(home()).filePath("vide.csv"));
    type(m_view->start_box(), "2030-01-01");
    m_view->load_invoices();
    click(m_view->header_button("Exporter"));
    EXPECT_FALSE(QFile::exists(QDir(home()).filePath("vide.csv")));
    EXPECT_TRUE(prompts().empty());
}

TEST_F(BillingScreen, SelectEditAndDelete) {
    const qint64 id = add_invoice("2026-06-02", 1500);
    m_view->refresh();
    QTreeWidget* list = m_view->invoice_list();
    // The click goes to the viewport because visualItemRect() gives its rectangle in viewport
    // coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->topLevelItem(0)).center());
    ASSERT_TRUE(form());
    EXPECT_EQ(form()->invoice_id(), id);
    EXPECT_EQ(m_view->selected_invoice(), id);
    // Without a queued answer the question counts as refused, so the invoice stays.
    click(m_view->header_button("Supprimer")); // "Non"
    EXPECT_EQ(prompts().back().title, "Confirmer");
    EXPECT_EQ(prompts().back().text, "Supprimer cette facture ?");
    EXPECT_EQ(invoices().size(), 1u);
    answer({Answer::Yes});
    click(m_view->header_button("Supprimer"));
    EXPECT_TRUE(invoices().empty());
    EXPECT_TRUE(m_view->placeholder());
    EXPECT_FALSE(m_view->selected_invoice());

    // Edited here while deleted at another workstation: nothing stored.
    const qint64 other = add_invoice("2026-06-03", 800);
    m_view->show_form(other);
    {
        // The block closes this connection before the form is saved, so it cannot stand in the way
        // of the save.
        db::Connection conn;
        conn.execute("DELETE FROM invoices WHERE id = ?1", {other});
        conn.commit();
    }
    click(form()->button("Enregistrer"));
    EXPECT_EQ(prompts().back().title, "Erreur");
    // The save must not bring the deleted invoice back as a new row, and the form stays open with
    // what was typed.
    EXPECT_TRUE(invoices().empty());
    EXPECT_TRUE(form());

    // A row gone before it is opened, and a deletion the file refuses.
    const qint64 kept = add_invoice("2026-06-04", 900);
    m_view->refresh();
    {
        db::Connection conn;
        // The trigger aborts each DELETE on invoices, so the user's confirmation is followed by an
        // error and the row survives.
        conn.exec("CREATE TRIGGER keep_invoices BEFORE DELETE ON invoices BEGIN SELECT RAISE(ABORT, "
                  "'refuse'); END");
        conn.commit();
    }
    clear_prompts();
    select_row(m_view->invoice_list(), 0);
    ASSERT_EQ(form()->invoice_id(), kept);
    answer({Answer::Yes});
    click(m_view->header_button("Supprimer"));
    EXPECT_EQ(prompt_titles(), QStringList({"Confirmer", "Erreur"}));
    EXPECT_EQ(invoices().size(), 1u);
    EXPECT_TRUE(form());
    {
        db::Connection conn;
        // The trigger has to go first, or the direct DELETE further down would be aborted as well.
        conn.exec("DROP TRIGGER keep_invoices");
        conn.commit();
    }
    // Dated after the kept invoice of 4 June, this one sits in row 0 when the list is loaded.
    db::save_invoice({{"patient_id", m_patient}, {"invoice_date", "2026-06-05"}});
    m_view->refresh();
    {
        db::Connection conn;
        conn.exec("DELETE FROM invoices WHERE invoice_date = '2026-06-05'");
        conn.commit();
    }
    clear_prompts();
    // The list still shows the deleted invoice, so opening row 0 fails on reading it.
    select_row(m_view->invoice_list(), 0);
    EXPECT_EQ(prompt_titles(), QStringList({"Erreur"}));
    EXPECT_EQ(form()->invoice_id(), kept) << "the open form stays";
}

// The three cards cover today, the week from Monday and the month, each up to today. They add up
// consultation acts and standalone acts.
TEST_F(BillingScreen, RevenueCardsCountActsOfEachPeriod) {
    const qint64 act = db::get_act_by_code("C")->integer(u"id");
    const auto consultation = [&](const QString& date, double price) {
        const qint64 c = db::save_consultation({{"patient_id", m_patient}, {"consultation_date", date}});
        db::save_consultation_acts(c, {{act, price}});
    };
    // Monday 3 March 2025.
    consultation("2025-03-03", 1000);
    consultation("2025-03-02", 200); // the Sunday before, the same month
    consultation("2025-02-28", 50);
    db::save_standalone_act(
        {{"patient_id", m_patient}, {"act_id", act}, {"price", 300}, {"act_date", "2025-03-03"}});
    add_invoice("2025-03-03", 99999); // invoices play no part

    set_today(QDate(2025, 3, 3));
    m_view->refresh();
    // Today has 1000 + 300. The week began today, so it is the same 1300, and the month adds the
    // 200 of Sunday 2 March.
    EXPECT_EQ(m_view->card_value(0)->text(), "1 300 DA");
    EXPECT_EQ(m_view->card_value(1)->text(), "1 300 DA");
    EXPECT_EQ(m_view->card_value(2)->text(), "1 500 DA");

    // A Saturday: its week reaches back to 24 February and takes in the 50 of the 28th, but not
    // the 200 of the next day. The month has only just begun and is empty.
    set_today(QDate(2025, 3, 1));
    m_view->refresh();
    EXPECT_EQ(m_view->card_value(0)->text(), "0 DA");
    EXPECT_EQ(m_view->card_value(1)->text(), "50 DA");
    EXPECT_EQ(m_view->card_value(2)->text(), m_view->card_value(0)->text());

    // Both end days count: 50 + 200 + 1000 + 300 = 1550.
    EXPECT_EQ(BillingView::get_ca_for_period("2025-02-28", "2025-03-03"), 1550.0);

    // A sum that fails says so and leaves the figures as they were.
    {
        db::Connection conn;
        // Without this table the sum cannot be computed. The cards must keep the figures of 1
        // March although the clock is back on the 3rd, where they would read 1 300.
        conn.exec("DROP TABLE standalone_acts");
        conn.commit();
    }
    set_today(QDate(2025, 3, 3));
    m_view->refresh();
    EXPECT_EQ(prompt_titles().back(), "Erreur");
    EXPECT_EQ(m_view->card_value(0)->text(), "0 DA");
    EXPECT_EQ(m_view->card_value(1)->text(), "50 DA");
}

TEST_F(BillingScreen, ATakenNumberIsRefusedWithNothingStored) {
    // Another workstation takes the number between our reading and our
    // insert.
    {
        db::Connection conn;
        // Just before an invoice is inserted, the trigger stores another with the same number. Its
        // own row has patient 0, which the WHEN clause excludes, so it does not fire for itself.
        conn.exec("CREATE TRIGGER take_number BEFORE INSERT ON invoices WHEN NEW.patient_id <> 0 BEGIN "
                  "INSERT INTO invoices (invoice_number, patient_id, invoice_date) "
                  "VALUES (NEW.invoice_number, 0, '2025-01-01'); END");
        conn.exec("PRAGMA foreign_keys = OFF");
        conn.commit();
    }
    m_view->new_invoice();
    form()->set_patient(m_patient, reference(m_patient, "Duvizu", "Amel"));
    click(form()->button("Enregistrer"));
    EXPECT_EQ(prompts().back().title, "Erreur");
    EXPECT_TRUE(form()) << "the form stays";
    // The trigger's row belongs to the refused statement and is undone with it, so the table is
    // empty.
    EXPECT_TRUE(invoices().empty());
}

TEST_F(BillingScreen, AReloadThatFailsAfterTheCommitSaysSavedAndASecondPressUpdates) {
    // Each save button with the titles of the prompts it must raise, in order.
    const struct {
        const char* button;
        QStringList titles; // the page of "Enreg. + Imprimer" cannot be read either
    } cases[] = {{"Enregistrer", {"Erreur"}}, {"Enreg. + Imprimer", {"Erreur", "Erreur impression"}}};
    std::size_t stored = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        clear_prompts();
        m_view->new_invoice();
        form()->set_patient(m_patient, reference(m_patient, "Duvizu", "Amel"));
        type(box("surcharge"), "500");
        {
            // Lives for the click alone: the invoice gets stored but reading it back fails. It
            // must be gone before invoices() reads the table below.
            BusyAfterFirstWrite busy;
            click(form()->button(c.button));
        }
        // Each case adds exactly one invoice, so the count goes to 1, then to 2.
        ASSERT_EQ(invoices().size(), ++stored);
        const db::Record invoice = invoices().back();
        EXPECT_EQ(prompt_titles(), c.titles);
        EXPECT_TRUE(prompts()[0].text.startsWith(
            "Les donnees ont bien ete enregistrees, mais l'affichage n'a pas pu etre recharge.\n\n"
            "La base de donnees est occupee ou verrouillee par un autre poste : reessayez dans un instant."))
            << prompts()[0].text.toStdString();
        // The data is stored, so no prompt may tell the user otherwise and lead them to enter the
        // invoice again.
        for (const auto& p : prompts())
            EXPECT_FALSE(p.text.contains("Rien n'a ete enregistre")) << p.text.toStdString();
        // The form that stays stands for the stored invoice.
        ASSERT_TRUE(form());
        EXPECT_EQ(form()->invoice_id(), invoice.integer(u"id"));

        // From 500 to 700 the surcharge grows by 200, and so must the total of the same row. A
        // form that had not taken over the stored id would insert a second invoice with a new
        // number.
        type(box("surcharge"), "700");
        clear_prompts();
        click(form()->button(c.button));
        EXPECT_EQ(prompt_titles(), QStringList());
        ASSERT_EQ(invoices().size(), stored) << "the second press updates";
        EXPECT_EQ(invoices().back().real(u"total_amount"), invoice.real(u"total_amount") + 200);
        EXPECT_EQ(invoices().back().text(u"invoice_number"), invoice.text(u"invoice_number"));
    }
}

TEST_F(BillingScreen, SaveAndPrintKeepsTheStoredInvoiceOpen) {
    // The setting contains markup on purpose, to check that the page escapes it.
    db::set_setting("cabinet_nif", "123<b>");
    m_view->new_invoice();
    form()->set_patient(m_patient, reference(m_patient, "Duvizu", "Amel"));
    type(box("surcharge"), "500");
    click(form()->button("Enreg. + Imprimer"));
    ASSERT_EQ(invoices().size(), 1u);
    ASSERT_TRUE(form());
    // Unlike a plain save, this one keeps the form open and gives it the new invoice's id.
    EXPECT_EQ(form()->invoice_id(), invoices()[0].integer(u"id"));
    // A plain save leaves one CREATE audit row; this path leaves none.
    EXPECT_TRUE(audit_rows("CREATE").empty());
    const QStringList pages = m_pages->names(INVOICE_PAGE_PREFIX);
    ASSERT_EQ(pages.size(), 1u);
    const QString html = m_pages->text(pages[0]);
    EXPECT_TRUE(html.contains("<title>Facture F202600001</title>"));
    EXPECT_TRUE(html.contains("<td>TOTAL</td><td style=\"text-align:right\">2 000 DA</td>"));
    // The page prints the last name in capitals, ahead of the first name.
    EXPECT_TRUE(html.contains("<b>DUVIZU Amel</b>"));
    EXPECT_TRUE(html.contains("NIF: 123&lt;b&gt;"));

    // A second press updates the same invoice.
    click(form()->button("Enreg. + Imprimer"));
    EXPECT_EQ(invoices().size(), 1u);
    // Each press opens the page anew, so two presses make two URLs for one invoice.
    EXPECT_EQ(opened_urls().size(), 2u);
}

} // namespace
