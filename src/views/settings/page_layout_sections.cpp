/*
 * Builds, fills and saves two settings cards that describe how prescriptions and medical documents
 * are laid out on paper. A shared base holds the rows common to both and receives its settings
 * keys at construction, because the two sets of names differ by more than a prefix
 * (prescription_font_family against document_font_name). build creates the widgets and has to run
 * before load or a save, which use those pointers directly. A save checks its numbers first, then
 * gathers key and text pairs and writes them in one call. The background image takes another path:
 * choosing one copies it and stores its path at once, without the save button.
 */
#include "views/settings/page_layout_sections.h"

#include "database/settings.h"
#include "rules/settings_rules.h"
#include "views/base/file_choice.h"
#include "views/base/labelled_field.h"
#include "views/base/labels.h"
#include "views/base/prompt.h"
#include "views/base/style.h"
#include "views/base/styled_buttons.h"
#include "views/settings/settings_view.h"
#include "views/settings/stationery.h"
#include "views/settings/template_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace pl = page_layout;
namespace sr = settings_rules;
using sr::NumberKind;

namespace {

// Shown both before a load and when the stored image path is empty or its file is gone.
const QString kNoImage = QStringLiteral("Aucun modele");
const QString kImageFilter = QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp)");

QLabel* caption(QWidget* parent, const QString& text) {
    return create_text_label(parent, text, 9, QStringLiteral("text_secondary"));
}

// The text is left out for boxes that stay blank until load fills them.
QLineEdit* small_box(QWidget* parent, int chars, const QString& text = QString()) {
    auto* box = new QLineEdit(text, parent);
    box->setFont(app_font(10));
    fix_width_chars(box, chars);
    return box;
}

QComboBox* choice_box(QWidget* parent, const QStringList& choices, int chars) {
    auto* box = new QComboBox(parent);
    box->setFont(app_font(10));
    box->addItems(choices);
    fix_width_chars(box, chars);
    fit_popup_width(box);
    return box;
}

// Adds the caption and then its box to the row, so successive calls read from left to right. The
// box is returned because the caller keeps it for loading and saving.
QLineEdit* add_labelled_box(QWidget* parent, QHBoxLayout* row, const QString& label, int chars,
                            const QString& text = QString()) {
    row->addWidget(caption(parent, label));
    QLineEdit* box = small_box(parent, chars, text);
    row->addWidget(box);
    return box;
}

// A box holding only spaces counts as empty. With the fallback "11", " 12 " gives "12" and "   "
// gives "11", so a cleared box is saved as its default rather than as an empty string.
QString trimmed_or(const QLineEdit* box, const QString& fallback) {
    const QString text = box->text().trimmed();
    return text.isEmpty() ? fallback : text;
}

// A combo box with no current item returns empty text, and the fallback then stands in for it.
QString choice_or(const QComboBox* box, const QString& fallback) {
    const QString text = box->currentText();
    return text.isEmpty() ? fallback : text;
}

// The switch is stored as the text "1" or "0", the same form load_shared uses for its default.
QString switch_text(const QCheckBox* box) {
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

void fill_box(QLineEdit* box, const SettingsMap& settings, const QString& key, const QString& fallback) {
    set_entry_text(box, setting_or(settings, key, fallback));
}

} // namespace

// The entries of these four lists are both what the user sees and what add_choices stores, so
// rewording one changes the saved value and leaves older settings with a text the list no longer
// has. The first entry of each list is also the default used by load_shared and add_choices.
const QStringList PageLayoutSection::PAPER_SIZES = {QStringLiteral("A4"), QStringLiteral("A5")};
const QStringList PageLayoutSection::ORIENTATIONS = {QStringLiteral("Portrait"), QStringLiteral("Paysage")};
const QStringList PageLayoutSection::FONTS = {QStringLiteral("Arial"), QStringLiteral("Calibri"),
                                              QStringLiteral("Times New Roman"),
                                              QStringLiteral("Courier New")};
const QStringList PageLayoutSection::COLOURS = {QStringLiteral("Noir"), QStringLiteral("Bleu"),
                                                QStringLiteral("Gris")};

// ---- shared rows ----------------------------------------------------------

PageLayoutSection::PageLayoutSection(SettingsView& view, SharedKeys keys)
    : SettingsSection(view)
    , m_keys(std::move(keys)) {}

// The label starts with the no-image text; load_shared and choose_image later replace it with a
// file name.
void PageLayoutSection::build_image_rows(QWidget* card, QVBoxLayout* column, const QString& preprinted_text) {
    m_preprinted = new QCheckBox(preprinted_text, card);
    m_preprinted->setFont(app_font(9));
    column->addWidget(m_preprinted);
    m_image_label = create_text_label(card, kNoImage, 9, QStringLiteral("text_light"));
    column->addWidget(m_image_label);
}

void PageLayoutSection::build_paper_row(QWidget* card, QVBoxLayout* column) {
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(caption(card, QStringLiteral("Taille papier:")));
    m_paper = choice_box(card, PAPER_SIZES, 6);
    row->addWidget(m_paper);
    row->addSpacing(10);
    row->addWidget(caption(card, QStringLiteral("Orientation:")));
    m_orientation = choice_box(card, ORIENTATIONS, 10);
    row->addWidget(m_orientation);
    row->addStretch(1);
    column->addLayout(row);
}

// The caption of the colour box is a parameter because the two cards word it differently; the
// lists and the stored values are the same for both.
void PageLayoutSection::build_font_row(QWidget* card, QVBoxLayout* column, const QString& colour_label) {
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(caption(card, QStringLiteral("Police:")));
    m_font = choice_box(card, FONTS, 16);
    row->addWidget(m_font);
    row->addSpacing(10);
    row->addWidget(caption(card, colour_label));
    m_colour = choice_box(card, COLOURS, 8);
    row->addWidget(m_colour);
    row->addStretch(1);
    column->addLayout(row);
}

// The starting texts 40, 50 and 5 are repeated as fallbacks in load_shared and add_margins. Change
// a default in all three places, or a box left empty will be saved as a different number from the
// one first shown.
void PageLayoutSection::build_margins_row(QWidget* card, QVBoxLayout* column) {
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    m_margin_top = add_labelled_box(card, row, QStringLiteral("Marge haute:"), 5, QStringLiteral("40"));
    m_margin_bottom = add_labelled_box(card, row, QStringLiteral("Marge basse:"), 5, QStringLiteral("50"));
    m_line_spacing = add_labelled_box(card, row, QStringLiteral("Interligne:"), 5, QStringLiteral("5"));
    row->addWidget(create_text_label(card, QStringLiteral("px"), 8, QStringLiteral("text_light")));
    row->addStretch(1);
    column->addLayout(row);
}

// Needs the image, paper, font and margins rows to have been built, since it writes to their
// widgets without a null check. Each key that is absent from the settings falls back to the
// default given here.
void PageLayoutSection::load_shared(const SettingsMap& settings) {
    const QString path = setting_or(settings, m_keys.template_path, QString());
    // The label gives the bare file name, so a path ending in "templates/ordo.png" shows as
    // "ordo.png". When the file has disappeared the label says there is no image, but the stored
    // path is left as it is.
    m_image_label->setText(!path.isEmpty() && QFileInfo::exists(path) ? QFileInfo(path).fileName()
                                                                      : kNoImage);
    fill_switch(m_preprinted, setting_or(settings, m_keys.preprinted, QStringLiteral("0")));
    fill_choice(m_paper, setting_or(settings, m_keys.paper, QStringLiteral("A4")));
    fill_choice(m_orientation, setting_or(settings, m_keys.orientation, QStringLiteral("Portrait")));
    fill_choice(m_font, setting_or(settings, m_keys.font, QStringLiteral("Arial")));
    fill_choice(m_colour, setting_or(settings, m_keys.colour, QStringLiteral("Noir")));
    fill_box(m_margin_top, settings, m_keys.margin_top, QStringLiteral("40"));
    fill_box(m_margin_bottom, settings, m_keys.margin_bottom, QStringLiteral("50"));
    fill_box(m_line_spacing, settings, m_keys.line_spacing, QStringLiteral("5"));
}

// Appends to the list without clearing it, so the caller can put its own values before or after.
// Nothing reaches the settings until the caller hands the list to db::set_settings.
void PageLayoutSection::add_choices(db::SettingValues& values) const {
    values.emplace_back(m_keys.paper, choice_or(m_paper, QStringLiteral("A4")));
    values.emplace_back(m_keys.orientation, choice_or(m_orientation, QStringLiteral("Portrait")));
    values.emplace_back(m_keys.font, choice_or(m_font, QStringLiteral("Arial")));
    values.emplace_back(m_keys.colour, choice_or(m_colour, QStringLiteral("Noir")));
}

// Writes the trimmed text of the boxes, not a parsed number. The callers run their number checks
// on the same three boxes beforehand, because nothing is validated here.
void PageLayoutSection::add_margins(db::SettingValues& values) const {
    values.emplace_back(m_keys.margin_top, trimmed_or(m_margin_top, QStringLiteral("40")));
    values.emplace_back(m_keys.margin_bottom, trimmed_or(m_margin_bottom, QStringLiteral("50")));
    values.emplace_back(m_keys.line_spacing, trimmed_or(m_line_spacing, QStringLiteral("5")));
}

void PageLayoutSection::choose_image(const QString& dialog_title, const QString& prefix, const QString& key) {
    const QString chosen = file_choice::open_file(&view(), {dialog_title, kImageFilter});
    // An empty path means that no file was chosen; the current image and its label stay as they
    // were.
    if (chosen.isEmpty())
        return;
    // The copy comes before the setting is touched, so a failed copy leaves the earlier path and
    // label in place.
    const stationery::Copy copy = stationery::copy_image(chosen, prefix);
    if (!copy.error.isEmpty()) {
        prompt::error(&view(), QStringLiteral("Erreur"), copy.error);
        return;
    }
    // The path of the copy is stored, not that of the chosen file, so later reads do not depend on
    // the original staying where it was. This is written immediately, and the save methods of the
    // two sections leave the image key out of their lists.
    db::set_setting(key, copy.path);
    m_image_label->setText(QFileInfo(copy.path).fileName());
}

// ---- prescription ---------------------------------------------------------

PrescriptionLayoutSection::PrescriptionLayoutSection(SettingsView& view)
    : PageLayoutSection(
          view, {QStringLiteral("prescription_template_path"), QStringLiteral("prescription_preprinted"),
                 QStringLiteral("prescription_paper_size"), QStringLiteral("prescription_orientation"),
                 QStringLiteral("prescription_font_family"), QStringLiteral("prescription_font_color"),
                 QStringLiteral("prescription_margin_top"), QStringLiteral("prescription_margin_bottom"),
                 QStringLiteral("prescription_line_spacing")}) {}

// Creates the card from top to bottom and fills the per-field maps that load, the save and the
// visual editor rely on. Boxes created without a text stay blank until load runs.
void PrescriptionLayoutSection::build(QWidget* frame) {
    QFrame* card = add_section_card(frame, QStringLiteral("Modele d'ordonnance - Positionnement"));
    QVBoxLayout* column = card_column(card);
    column->addWidget(create_text_label(
        card, QStringLiteral("Chargez une image de votre ordonnance puis positionnez les champs."), 8,
        QStringLiteral("text_secondary")));
    build_image_rows(card, column,
                     QStringLiteral("Ordonnances preimprimees (l'image chargee ne sera pas imprimee)"));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // The button callbacks hold a plain this pointer, so the section has to live as long as the
    // buttons it creates.
    buttons->addWidget(create_styled_button(
        card, QStringLiteral("Charger image"), [this] { load_template_image(); }, QStringLiteral("primary")));
    buttons->addWidget(create_styled_button(
        card, QStringLiteral("Editeur visuel"), [this] { open_template_editor(); },
        QStringLiteral("primary")));
    buttons->addStretch(1);
    column->addLayout(buttons);

    build_paper_row(card, column);

    auto* fields = new QWidget(card);
    auto* grid = new QGridLayout(fields);
    grid->setContentsMargins(0, 4, 0, 4);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(3);
    // Headings take grid row 0 and columns 0 to 5. Their order has to match the column numbers
    // used for the widgets in the loop below.
    int col = 0;
    for (const char* heading : {"Champ", "Actif", "X", "Y", "Taille", "Gras"})
        grid->addWidget(
            create_text_label(fields, QString::fromLatin1(heading), 8, QStringLiteral("text"), true), 0,
            col++);
    for (int i = 0; i < pl::FIELD_COUNT; ++i) {
        const QString& key = pl::FIELD_KEYS[i];
        // Row 0 is taken by the headings, so field 0 goes to row 1, field 1 to row 2 and so on.
        const int row = i + 1;
        grid->addWidget(caption(fields, pl::FIELD_LABELS[i]), row, 0);
        const pl::FieldOptions defaults = pl::default_options(key);
        auto* active = new QCheckBox(fields);
        // This is a starting state only: load sets the shown and bold switches again from the
        // stored options.
        active->setChecked(defaults.active);
        grid->addWidget(active, row, 1);
        QLineEdit* x = small_box(fields, 5);
        QLineEdit* y = small_box(fields, 5);
        grid->addWidget(x, row, 2);
        grid->addWidget(y, row, 3);
        QLineEdit* size = small_box(fields, 4);
        grid->addWidget(size, row, 4);
        auto* bold = new QCheckBox(fields);
        bold->setChecked(defaults.bold);
        grid->addWidget(bold, row, 5);
        // The maps share the field key, and load and the save look widgets up with at(), which
        // throws when a key is missing. A new per-field widget therefore has to be registered here
        // for every field.
        m_field_entries[key] = {x, y};
        m_active[key] = active;
        m_bold[key] = bold;
        m_size[key] = size;
    }
    // Column 6 holds no widget; it absorbs the spare width so that the six real columns stay
    // together on the left.
    grid->setColumnStretch(6, 1);
    column->addWidget(fields);

    auto* sizes = new QHBoxLayout;
    sizes->setSpacing(6);
    m_font_size = add_labelled_box(card, sizes, QStringLiteral("Taille police par defaut:"), 5);
    m_med_start_y = add_labelled_box(card, sizes, QStringLiteral("Debut medicaments Y:"), 5);
    m_margin_x = add_labelled_box(card, sizes, QStringLiteral("Marge gauche Rx:"), 5);
    sizes->addStretch(1);
    column->addLayout(sizes);

    build_font_row(card, column, QStringLiteral("Couleur texte:"));
    build_margins_row(card, column);
    // Left alignment keeps the button at its own width instead of letting it stretch across the
    // card.
    column->addWidget(create_styled_button(
                          card, QStringLiteral("Enregistrer ordonnance"),
                          [this] { save_ordonnance_settings(); }, QStringLiteral("success")),
                      0, Qt::AlignLeft);
}

// Overwrites whatever is in the form with the given settings, so edits that were not saved are
// lost.
void PrescriptionLayoutSection::load(const SettingsMap& settings) {
    load_shared(settings);

    // A missing setting is read as an empty JSON object. Positions are looked up by key: a field
    // without an entry gets two blank boxes, and an entry whose key has no row in the form is
    // ignored.
    const auto positions = pl::read_field_positions(
        setting_or(settings, QStringLiteral("prescription_fields"), QStringLiteral("{}")));
    for (const auto& [key, boxes] : m_field_entries) {
        const auto it = positions.find(key);
        boxes.first->setText(it == positions.end() ? QString() : it->second.x);
        boxes.second->setText(it == positions.end() ? QString() : it->second.y);
    }
    // Unlike the positions, the options come back by index, so entry i has to belong to
    // FIELD_KEYS[i]. Reordering one side alone would give a field the switches and size of
    // another.
    const auto options = pl::read_field_options(
        setting_or(settings, QStringLiteral("prescription_field_options"), QStringLiteral("{}")));
    for (int i = 0; i < pl::FIELD_COUNT; ++i) {
        const QString& key = pl::FIELD_KEYS[i];
        m_active.at(key)->setChecked(options[i].active);
        m_bold.at(key)->setChecked(options[i].bold);
        m_size.at(key)->setText(options[i].size);
    }

    fill_box(m_font_size, settings, QStringLiteral("prescription_font_size"), QStringLiteral("11"));
    fill_box(m_med_start_y, settings, QStringLiteral("prescription_start_y"), QStringLiteral("250"));
    fill_box(m_margin_x, settings, QStringLiteral("prescription_margin_x"), QStringLiteral("60"));
}

// Works in three steps: check the texts of the form, convert the field rows into two JSON values,
// then write everything together. A refused number ends it before the first write, and the form
// keeps what was typed.
void PrescriptionLayoutSection::save_ordonnance_settings() {
    // Every number is checked before anything is stored: a position read as
    // 0 would silently drop the field from the printed page.
    std::vector<sr::NumberCheck> checks;
    // Each field adds three checks and the lines after the loop add six more, so six fields make
    // 24. The order follows the form from top to bottom, and the field label in each name tells
    // the user which box is meant.
    for (int i = 0; i < pl::FIELD_COUNT; ++i) {
        const auto& [x, y] = m_field_entries.at(pl::FIELD_KEYS[i]);
        checks.push_back({pl::FIELD_LABELS[i] + QStringLiteral(" X"), x->text(), NumberKind::NonNegative});
        checks.push_back({pl::FIELD_LABELS[i] + QStringLiteral(" Y"), y->text(), NumberKind::NonNegative});
        checks.push_back({pl::FIELD_LABELS[i] + QStringLiteral(" Taille"),
                          m_size.at(pl::FIELD_KEYS[i])->text(), NumberKind::Positive});
    }
    // A font size has to be above zero, while distances may be 0.
    checks.push_back({QStringLiteral("Taille police par defaut"), m_font_size->text(), NumberKind::Positive});
    checks.push_back({QStringLiteral("Debut medicaments Y"), m_med_start_y->text(), NumberKind::NonNegative});
    checks.push_back({QStringLiteral("Marge gauche Rx"), m_margin_x->text(), NumberKind::NonNegative});
    checks.push_back({QStringLiteral("Marge haute"), m_margin_top->text(), NumberKind::NonNegative});
    checks.push_back({QStringLiteral("Marge basse"), m_margin_bottom->text(), NumberKind::NonNegative});
    checks.push_back({QStringLiteral("Interligne"), m_line_spacing->text(), NumberKind::NonNegative});
    // An empty message means that the numbers were accepted; otherwise it is shown as it stands
    // and the save stops.
    if (const QString refused = sr::first_number_error(checks); !refused.isEmpty()) {
        prompt::error(&view(), QStringLiteral("Erreur"), refused);
        return;
    }

    std::array<pl::FieldPosition, pl::FIELD_COUNT> positions;
    std::array<pl::FieldOptions, pl::FIELD_COUNT> options;
    // Both arrays are filled by index in FIELD_KEYS order, while the widgets are found by key.
    for (int i = 0; i < pl::FIELD_COUNT; ++i) {
        const QString& key = pl::FIELD_KEYS[i];
        const auto& [x, y] = m_field_entries.at(key);
        // Text that yields no number becomes 0 here. The size below gets no such fallback: the
        // result of read_whole is passed on as it is, so a size without a number stays distinct
        // from 0.
        positions[i] = {sr::read_whole(x->text()).value_or(0), sr::read_whole(y->text()).value_or(0)};
        options[i] = {m_active.at(key)->isChecked(), m_bold.at(key)->isChecked(),
                      sr::read_whole(m_size.at(key)->text())};
    }
    // The list ends up with 13 values: four here, four choices, the left margin, three margin and
    // spacing values, and the field options. A setting added to the form has to be added to load
    // as well, or its box will not show what was saved.
    db::SettingValues values = {
        {QStringLiteral("prescription_fields"), pl::fields_json(positions)},
        {QStringLiteral("prescription_font_size"), trimmed_or(m_font_size, QStringLiteral("11"))},
        {QStringLiteral("prescription_start_y"), trimmed_or(m_med_start_y, QStringLiteral("250"))},
        {m_keys.preprinted, switch_text(m_preprinted)}};
    add_choices(values);
    values.emplace_back(QStringLiteral("prescription_margin_x"),
                        trimmed_or(m_margin_x, QStringLiteral("60")));
    add_margins(values);
    values.emplace_back(QStringLiteral("prescription_field_options"), pl::field_options_json(options));
    db::set_settings(values);
    prompt::info(&view(), QStringLiteral("Ordonnance"),
                 QStringLiteral("Parametres d'ordonnance enregistres."));
}

// The key has to equal the template path key given to the base constructor, which load_shared
// reads, and the one open_template_editor looks up. The empty prefix adds nothing to the name of
// the copy.
void PrescriptionLayoutSection::load_template_image() {
    choose_image(QStringLiteral("Image modele ordonnance"), QString(),
                 QStringLiteral("prescription_template_path"));
}

// Reads the path from the settings rather than from the label, which shows only a file name. An
// image chosen a moment ago is found because choose_image stores it at once.
void PrescriptionLayoutSection::open_template_editor() {
    const QString path = db::get_setting(QStringLiteral("prescription_template_path"));
    // The file is tested again at each click, since it may have been moved or deleted after its
    // path was stored.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        prompt::warning(&view(), QStringLiteral("Modele"), QStringLiteral("Chargez d'abord une image."));
        return;
    }
    // The content is examined before the dialog is created, so an unreadable or oversized image
    // gives a message instead of an editor. The size found by the check goes into the text of the
    // second message.
    const stationery::Check check = stationery::check_image(path);
    if (check.fault == stationery::Fault::NotAnImage) {
        prompt::error(
            &view(), QStringLiteral("Modele"),
            QStringLiteral("Le fichier modele ne se lit pas comme une image (PNG, JPEG ou BMP) :\n%1\n"
                           "Chargez une autre image.")
                .arg(QDir::toNativeSeparators(path)));
        return;
    }
    if (check.fault == stationery::Fault::TooLarge) {
        prompt::error(&view(), QStringLiteral("Modele"), stationery::too_large_text(check.size));
        return;
    }
    // The dialog receives the form's own position boxes and the medication start box, not copies
    // of their values. Those boxes have to exist by then, so build must have run.
    m_editor = new TemplateEditorDialog(&view(), path, m_field_entries, m_med_start_y);
}

// ---- documents ------------------------------------------------------------

DocumentLayoutSection::DocumentLayoutSection(SettingsView& view)
    : PageLayoutSection(view,
                        {QStringLiteral("document_template_path"), QStringLiteral("document_preprinted"),
                         QStringLiteral("document_paper_size"), QStringLiteral("document_orientation"),
                         QStringLiteral("document_font_name"), QStringLiteral("document_text_color"),
                         QStringLiteral("document_margin_top"), QStringLiteral("document_margin_bottom"),
                         QStringLiteral("document_line_spacing")}) {}

// Follows the same order as the prescription card but has no field grid: four distance and size
// boxes take its place. They start blank and get their numbers from load.
void DocumentLayoutSection::build(QWidget* frame) {
    QFrame* card = add_section_card(frame, QStringLiteral("Modele documents medicaux - Impression"));
    QVBoxLayout* column = card_column(card);
    column->addWidget(create_text_label(
        card,
        QStringLiteral("Chargez une image de fond pour l'impression des documents medicaux\n"
                       "(certificats, arrets de travail, lettres d'orientation, etc.)"),
        8, QStringLiteral("text_secondary")));
    build_image_rows(card, column,
                     QStringLiteral("Documents preimprimes (l'image chargee ne sera pas imprimee)"));
    column->addWidget(create_styled_button(
                          card, QStringLiteral("Charger image document"),
                          [this] { load_doc_template_image(); }, QStringLiteral("primary")),
                      0, Qt::AlignLeft);
    build_paper_row(card, column);

    auto* distances = new QHBoxLayout;
    distances->setSpacing(6);
    m_font_size = add_labelled_box(card, distances, QStringLiteral("Taille police:"), 5);
    m_title_y = add_labelled_box(card, distances, QStringLiteral("Titre Y:"), 5);
    m_content_y = add_labelled_box(card, distances, QStringLiteral("Contenu Y:"), 5);
    m_margin_x = add_labelled_box(card, distances, QStringLiteral("Marge X:"), 5);
    distances->addStretch(1);
    column->addLayout(distances);

    build_font_row(card, column, QStringLiteral("Couleur:"));
    build_margins_row(card, column);
    column->addWidget(create_styled_button(
                          card, QStringLiteral("Enregistrer documents"), [this] { save_document_settings(); },
                          QStringLiteral("success")),
                      0, Qt::AlignLeft);
}

// The defaults 11, 80, 140 and 60 are repeated in save_document_settings for boxes left empty, and
// the two places have to agree.
void DocumentLayoutSection::load(const SettingsMap& settings) {
    load_shared(settings);
    fill_box(m_font_size, settings, QStringLiteral("document_font_size"), QStringLiteral("11"));
    fill_box(m_title_y, settings, QStringLiteral("document_title_y"), QStringLiteral("80"));
    fill_box(m_content_y, settings, QStringLiteral("document_content_y"), QStringLiteral("140"));
    fill_box(m_margin_x, settings, QStringLiteral("document_margin_x"), QStringLiteral("60"));
}

// Checks seven numbers and writes nothing if one is refused. The boxes hold plain distances and a
// font size, so their text is stored directly, without the conversion to JSON that the
// prescription fields need.
void DocumentLayoutSection::save_document_settings() {
    const QString refused = sr::first_number_error({
        {QStringLiteral("Taille police"), m_font_size->text(), NumberKind::Positive},
        {QStringLiteral("Titre Y"), m_title_y->text(), NumberKind::NonNegative},
        {QStringLiteral("Contenu Y"), m_content_y->text(), NumberKind::NonNegative},
        {QStringLiteral("Marge X"), m_margin_x->text(), NumberKind::NonNegative},
        {QStringLiteral("Marge haute"), m_margin_top->text(), NumberKind::NonNegative},
        {QStringLiteral("Marge basse"), m_margin_bottom->text(), NumberKind::NonNegative},
        {QStringLiteral("Interligne"), m_line_spacing->text(), NumberKind::NonNegative},
    });
    if (!refused.isEmpty()) {
        prompt::error(&view(), QStringLiteral("Erreur"), refused);
        return;
    }
    // Five values here, four choices and three margin and spacing values make 12, written in one
    // call. The image path is not among them because choose_image has already stored it.
    db::SettingValues values = {
        {m_keys.preprinted, switch_text(m_preprinted)},
        {QStringLiteral("document_font_size"), trimmed_or(m_font_size, QStringLiteral("11"))},
        {QStringLiteral("document_title_y"), trimmed_or(m_title_y, QStringLiteral("80"))},
        {QStringLiteral("document_content_y"), trimmed_or(m_content_y, QStringLiteral("140"))},
        {QStringLiteral("document_margin_x"), trimmed_or(m_margin_x, QStringLiteral("60"))}};
    add_choices(values);
    add_margins(values);
    db::set_settings(values);
    prompt::info(&view(), QStringLiteral("Documents"),
                 QStringLiteral("Parametres de documents enregistres."));
}

// The "doc_" prefix marks this copy apart from the prescription image, which is copied with an
// empty prefix. The key has to match the template path key given to the constructor.
void DocumentLayoutSection::load_doc_template_image() {
    choose_image(QStringLiteral("Image modele documents medicaux"), QStringLiteral("doc_"),
                 QStringLiteral("document_template_path"));
}

// The QPointer becomes null when the dialog is destroyed, so a caller gets nullptr rather than a
// dangling pointer. Test the result before using it, and do not keep it beyond the life of the
// dialog.
TemplateEditorDialog* PrescriptionLayoutSection::editor() const {
    return m_editor.data();
}
