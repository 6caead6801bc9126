/*
 * Checks a form built from a table of fields: which widgets it creates, how a record is filled in
 * and read back, how the first invalid field is reported, and how field widths follow the font.
 * The fixture builds one form from a small invoice table that covers each field kind used here,
 * and supplies the one block the table leaves to the screen. Tests reach the widgets by field key,
 * the same key that names the value in the record.
 */
#include "support/ui_fixture.h"
#include "views/base/form_builder.h"
#include "views/base/style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace {

// The table stores pointers to these lists, so they must outlive it. The empty first entry lets a
// payment mode be left blank.
const QStringList kModes = {"", "Especes", "Cheque"};
const QStringList kTowns = {"Alger", "Oran"};

// An empty result accepts the value; otherwise the form puts the returned sentence after the
// field's label. "12.5" passes, "douze" does not.
QString amount_check(const QString& value) {
    bool ok = false;
    value.toDouble(&ok);
    return ok ? QString() : QStringLiteral("un montant en chiffres est attendu.");
}

// One field of each kind, a block of the screen's own, two sections.
const form::Table& invoice_table() {
    using form::Field;
    using form::FieldKind;
    // Rows hold two cells, and an empty one leaves its place free; the third row has no fields and
    // names a block instead. The trailing values of a field are its list, width in characters,
    // required mark, read-only mark and check. The table is static because it is returned by
    // reference.
    static const form::Table t = {
        {"Facture",
         4,
         {{Field{"act_code", "Code acte *", FieldKind::Entry, nullptr, 12, true},
           Field{"payment_method", "Mode", FieldKind::Choice, &kModes, 20}},
          {Field{"city", "Ville", FieldKind::Combo, &kTowns},
           Field{"amount", "Montant", FieldKind::Entry, nullptr, 10, false, false, amount_check}},
          {std::nullopt, std::nullopt, "total"},
          {Field{"paid", "Payee", FieldKind::Check},
           Field{"number", "Numero", FieldKind::Entry, nullptr, 30, false, true}}}},
        {"Notes", 2, {{Field{"notes", "Notes", FieldKind::Text}, std::nullopt}}},
    };
    return t;
}

class TableFormTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        m_form = std::make_unique<TableForm>(nullptr);
        // The form calls this for a block it cannot build itself. The name is noted so that a test
        // can see what was asked for, and the label is given the parent it was offered.
        m_form->add_sections(invoice_table(), [this](const QString& block, QWidget* parent) -> QWidget* {
            m_blocks << block;
            m_total = new QLabel("Total: 0 DA", parent);
            return m_total;
        });
        m_form->resize(700, 500);
        m_form->show();
    }
    void TearDown() override {
        // The form goes first, while the base fixture is still up; its widgets, the total label
        // among them, go with it.
        m_form.reset();
        UiTest::TearDown();
    }
    // Gives null both for an unknown key and for a widget of another type, so a non-null result
    // also proves the kind of widget.
    template <class W> W* field(const char* key) const { return qobject_cast<W*>(m_form->field(key)); }

    std::unique_ptr<TableForm> m_form;
    QStringList m_blocks;
    // Owned by the form's page through its parent, so it is not deleted here and must not be used
    // once the form is gone.
    QLabel* m_total = nullptr;
};

TEST_F(TableFormTest, BuildsOneWidgetPerFieldAndAsksForItsBlocks) {
    ASSERT_TRUE(field<QLineEdit>("act_code"));
    ASSERT_TRUE(field<QComboBox>("payment_method"));
    EXPECT_FALSE(field<QComboBox>("payment_method")->isEditable()) << "a choice from the list only";
    EXPECT_TRUE(field<QComboBox>("city")->isEditable());
    EXPECT_EQ(field<QComboBox>("city")->count(), 2);
    ASSERT_TRUE(field<QCheckBox>("paid"));
    EXPECT_EQ(field<QCheckBox>("paid")->text(), "Payee");
    EXPECT_TRUE(field<QLineEdit>("number")->isReadOnly());
    ASSERT_TRUE(field<QPlainTextEdit>("notes"));
    EXPECT_FALSE(m_form->field("absent"));
    // The block was asked for exactly once, under the name in the table.
    EXPECT_EQ(m_blocks, QStringList{"total"});
    EXPECT_TRUE(m_form->page()->isAncestorOf(m_total));

    QStringList labels;
    for (auto* label : m_form->page()->findChildren<QLabel*>())
        labels << label->text();
    for (const char* text : {"Facture", "Notes", "Code acte *", "Mode", "Montant"})
        EXPECT_TRUE(labels.contains(text)) << text;
}

TEST_F(TableFormTest, FillsFromARecordAndReadsBack) {
    m_form->fill({{"act_code", "C1"},
                  {"payment_method", "Cheque"},
                  {"city", "Blida"}, // not listed: typed text
                  {"amount", 1500.0},
                  {"paid", 1},
                  {"number", "F-2026-0001"},
                  {"notes", "  premiere\nseconde  "}});
    EXPECT_EQ(field<QComboBox>("payment_method")->currentText(), "Cheque");
    EXPECT_EQ(field<QComboBox>("city")->currentText(), "Blida");
    EXPECT_TRUE(field<QCheckBox>("paid")->isChecked());

    // Typed after fill(), so the value read back comes from the widget and not from the record
    // given earlier.
    field<QLineEdit>("act_code")->setText("  C2 ");
    // Values come back as text, trimmed at both ends: "  C2 " gives "C2", the ticked box gives
    // "1", and the line break inside the notes stays.
    const db::Record v = m_form->values();
    EXPECT_EQ(v.text(u"act_code"), "C2");
    EXPECT_EQ(v.text(u"payment_method"), "Cheque");
    EXPECT_EQ(v.text(u"city"), "Blida");
    EXPECT_EQ(v.text(u"amount"), "1500.0");
    EXPECT_EQ(v.text(u"paid"), "1");
    EXPECT_EQ(v.text(u"number"), "F-2026-0001");
    EXPECT_EQ(v.text(u"notes"), "premiere\nseconde");

    // A record without a value empties the field; an unlisted value leaves
    // a choice-only box empty.
    m_form->fill({{"payment_method", "Virement"}, {"paid", "0"}});
    // The key is missing from the second record, so the "C2" typed before is cleared; nothing of
    // the previous record may stay on screen.
    EXPECT_EQ(field<QLineEdit>("act_code")->text(), "");
    EXPECT_EQ(field<QComboBox>("payment_method")->currentText(), "");
    // The text "0" means unticked, as a number would; it is not taken for ticked just because it
    // is not empty.
    EXPECT_EQ(m_form->values().text(u"paid"), "0");
    EXPECT_EQ(m_form->values().text(u"notes"), "");
}

TEST_F(TableFormTest, TheFirstInvalidFieldIsReportedByItsLabel) {
    // Two fields are wrong now, the missing code and the amount in words. The one earlier in the
    // table is reported, and its label loses the star that marks it as required.
    m_form->fill({{"amount", "douze"}});
    auto invalid = m_form->first_invalid();
    ASSERT_TRUE(invalid);
    EXPECT_EQ(invalid->key, "act_code");
    EXPECT_EQ(invalid->message, "Code acte : ce champ est obligatoire.");

    field<QLineEdit>("act_code")->setText("C1");
    invalid = m_form->first_invalid();
    ASSERT_TRUE(invalid);
    EXPECT_EQ(invalid->label, "Montant");
    EXPECT_EQ(invalid->message, "Montant : un montant en chiffres est attendu.");

    field<QLineEdit>("amount")->setText("12.5");
    // The fields still empty are not required, so they do not count as invalid.
    EXPECT_FALSE(m_form->first_invalid());
}

TEST_F(TableFormTest, WidthsAreCharactersOfTheFontInUseAndANarrowPanelScrollsSideways) {
    auto* code = field<QLineEdit>("act_code");
    auto* amount = field<QLineEdit>("amount");
    // A lower limit, since the widget also needs room for its frame and margins around the
    // characters.
    EXPECT_GE(code->minimumWidth(), chars_width(code, 12));
    EXPECT_GE(amount->minimumWidth(), chars_width(amount, 10));
    EXPECT_LT(amount->minimumWidth(), chars_width(amount, 30));

    // A field given a bigger font later keeps its characters.
    const int at_10 = code->minimumWidth();
    // The width is worked out again when the font changes; a width fixed once in pixels would show
    // fewer characters here.
    code->setFont(app_font(16));
    EXPECT_GT(code->minimumWidth(), at_10);
    EXPECT_GE(code->minimumWidth(), chars_width(code, 12));

    QScrollBar* bar = m_form->horizontalScrollBar();
    // Layout work is still pending after the font change, so the bar's range is read only once
    // events have run.
    process_events();
    EXPECT_EQ(bar->maximum(), 0) << "wide enough: nothing to scroll";

    const int wanted = code->minimumWidth();
    m_form->resize(250, 500);
    // The bar's range follows the resize through later events, hence the wait. The panel must
    // scroll sideways instead of squeezing the field below the width noted before.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 0; }, 5000));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GE(code->width(), wanted) << "the field keeps its width";
}

} // namespace
