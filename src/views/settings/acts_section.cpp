/*
 * Maintains the list of medical acts: a row of boxes adds an act, a list shows the stored ones and
 * a button removes the selected one. The handlers write to the database directly, then pass
 * load_acts to view().after_commit, so the list is refilled from stored data and not patched by
 * hand. The order of the columns ties the parts together: the definitions in build, the cells in
 * load_acts and the indexes read in delete_act must agree.
 */
#include "views/settings/acts_section.h"

#include "database/catalogues.h"
#include "rules/settings_rules.h"
#include "views/base/labelled_field.h"
#include "views/base/labels.h"
#include "views/base/prompt.h"
#include "views/base/striped_list.h"
#include "views/base/style.h"
#include "views/base/styled_buttons.h"
#include "views/settings/settings_view.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace sr = settings_rules;

namespace {

constexpr int kListRows = 6;

QLineEdit* add_box(QWidget* parent, QHBoxLayout* row, const QString& label, int chars) {
    row->addWidget(create_text_label(parent, label, 9, QStringLiteral("text_secondary")));
    auto* box = new QLineEdit(parent);
    box->setFont(app_font(10));
    fix_width_chars(box, chars);
    row->addWidget(box);
    return box;
}

} // namespace

// Used twice in build, as the choices of the combo box and in the definition of the Categorie
// column. The combo box is editable, so a stored category need not be one of these.
const QStringList ActsSection::CATEGORIES = {QStringLiteral("Consultation"), QStringLiteral("Imagerie"),
                                             QStringLiteral("Exploration"),  QStringLiteral("Biologie"),
                                             QStringLiteral("Acte"),         QStringLiteral("Administratif"),
                                             QStringLiteral("Autre")};

void ActsSection::build(QWidget* frame) {
    QFrame* card = add_section_card(frame, QStringLiteral("Actes medicaux personnalises"));
    QVBoxLayout* column = card_column(card);
    column->addWidget(create_text_label(
        card,
        QStringLiteral(
            "Ajoutez des actes (radio, echo, ECG...) avec tarif. Ils apparaissent dans les consultations."),
        8, QStringLiteral("text_secondary")));

    auto* add_row = new QHBoxLayout;
    add_row->setSpacing(5);
    m_name = add_box(card, add_row, QStringLiteral("Nom:"), 20);
    m_code = add_box(card, add_row, QStringLiteral("Code:"), 8);
    m_price = add_box(card, add_row, QStringLiteral("Tarif (DA):"), 8);
    add_row->addWidget(
        create_text_label(card, QStringLiteral("Categorie:"), 9, QStringLiteral("text_secondary")));
    m_category = new QComboBox(card);
    m_category->setFont(app_font(10));
    m_category->setEditable(true);
    // Without NoInsert, pressing Enter would add a freely typed category to the drop-down choices.
    m_category->setInsertPolicy(QComboBox::NoInsert);
    m_category->addItems(CATEGORIES);
    // Filling an empty combo box selects its first entry. Resetting the index and the text leaves
    // the box blank, so a category the user does not touch is saved as "Autre" and not as
    // "Consultation".
    m_category->setCurrentIndex(-1);
    m_category->setEditText(QString());
    fix_width_chars(m_category, 12);
    fit_popup_width(m_category);
    add_row->addWidget(m_category);
    add_row->addWidget(create_styled_button(
        card, QStringLiteral("+ Ajouter"), [this] { add_act(); }, QStringLiteral("success")));
    add_row->addStretch(1);
    column->addLayout(add_row);

    // delete_act reads the id from column 0 and the code from column 2, so moving a column here
    // means changing those indexes as well.
    const std::vector<ListColumn> columns = {
        {QStringLiteral("ID"), 40, {WIDEST_ID}},
        {QStringLiteral("Nom"), 180},
        {QStringLiteral("Code"), 60},
        {QStringLiteral("Tarif (DA)"), 80, {QStringLiteral("999 999.99")}},
        {QStringLiteral("Categorie"), 100, CATEGORIES}};
    const StripedList list = create_treeview(card, headings_of(columns), kListRows);
    m_tree = list.tree;
    set_column_widths(m_tree, columns);
    column->addWidget(list.frame);

    column->addWidget(create_styled_button(
                          card, QStringLiteral("Supprimer l'acte selectionne"), [this] { delete_act(); },
                          QStringLiteral("danger")),
                      0, Qt::AlignLeft);
}

void ActsSection::load(const SettingsMap& /*settings*/) {
    load_acts();
}

void ActsSection::load_acts() {
    m_tree->clear();
    for (const db::Record& act : db::get_medical_acts())
        insert_row(m_tree, {act.text(u"id"), act.text(u"name"), act.text(u"code"),
                            sr::act_price_text(act.real(u"default_price")), act.text(u"category")});
}

// Checks the name and the price before it builds the record. A refused entry leaves the boxes as
// typed, so the user can correct them.
void ActsSection::add_act() {
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        prompt::error(&view(), QStringLiteral("Erreur"), QStringLiteral("Nom de l'acte obligatoire."));
        return;
    }
    const std::optional<double> price = sr::read_price(m_price->text());
    // This asks whether a value came back, not whether it differs from zero, so a price read as 0
    // is accepted.
    if (!price) {
        prompt::error(&view(), QStringLiteral("Erreur"), sr::price_error(QStringLiteral("Tarif (DA)")));
        return;
    }
    const QString typed_category = m_category->currentText().trimmed();
    db::Record act;
    act.set(QStringLiteral("name"), name);
    act.set(QStringLiteral("code"), m_code->text().trimmed());
    act.set(QStringLiteral("default_price"), *price);
    act.set(QStringLiteral("category"), typed_category.isEmpty() ? QStringLiteral("Autre") : typed_category);
    db::save_medical_act(act);
    // The category is not cleared and so applies to the next act as well.
    m_name->clear();
    m_code->clear();
    m_price->clear();
    view().after_commit([this] { load_acts(); });
}

// Needs a selected row and does nothing without one. The protection of the consultation is tested
// before the question, so the user is not asked to confirm something that is then refused.
void ActsSection::delete_act() {
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem* row = selected.first();
    // The whole trimmed code is compared, so "C" is protected while "ECG" is not.
    if (row->text(2).trimmed() == QLatin1String("C")) {
        prompt::warning(&view(), QStringLiteral("Protection"),
                        QStringLiteral("L'acte Consultation (code C) ne peut pas etre supprime."));
        return;
    }
    bool ok = false;
    // The list holds text, so the id is parsed back from its cell. If that fails, ok is false and
    // nothing is deleted.
    const qint64 id = row->text(0).toLongLong(&ok);
    if (!ok)
        return;
    if (!prompt::yes_no_default_no(&view(), QStringLiteral("Confirmer"),
                                   QStringLiteral("Supprimer cet acte ?")))
        return;
    db::delete_medical_act(id);
    view().after_commit([this] { load_acts(); });
}
