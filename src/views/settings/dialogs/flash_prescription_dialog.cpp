/*
 * Edits a preset prescription as a name and a list of medication rows. Stored lines and newly
 * picked medications both go through add_med_row(), which builds the widgets and appends a MedRow
 * that points to them. search_meds() keeps the records behind its suggestions, and add_med() looks
 * the chosen text up in them to prefill a row. store() rebuilds the lines from m_rows, so that
 * vector and the frames on screen have to change together.
 */
#include "views/settings/dialogs/flash_prescription_dialog.h"

#include "database/catalogues.h"
#include "database/medications.h"
#include "rules/catalogue_rules.h"
#include "views/base/autocomplete_entry.h"
#include "views/base/labels.h"
#include "views/base/separators.h"
#include "views/base/style.h"
#include "views/base/styled_buttons.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

FlashPrescriptionDialog::FlashPrescriptionDialog(QWidget* parent, std::optional<qint64> flash_id,
                                                 Callback callback)
    : CatalogueDialog(parent, flash_id, std::move(callback),
                      {QStringLiteral("Modifier ordonnance flash"),
                       QStringLiteral("Nouvelle ordonnance flash"), 750, 550,
                       QStringLiteral("Le nom est obligatoire.")}) {
    db::Record record;
    db::Records lines;
    // A new prescription skips both reads, so it opens with empty fields and no rows.
    if (flash_id) {
        record = stored_record(db::get_flash_prescription(*flash_id));
        lines = db::get_flash_prescription_items(*flash_id);
    }
    QLineEdit* name =
        add_name_field(QStringLiteral("Nom de l'ordonnance flash *"), 40, record[u"name"].to_text(), true);
    // Lifting the maximum lets the field grow with the dialog, while 40 characters stay as its
    // least width.
    name->setMaximumWidth(QWIDGETSIZE_MAX);
    name->setMinimumWidth(chars_width(name, 40));

    body()->addWidget(dialog_title(this, QStringLiteral("Medicaments"), true));
    body()->addWidget(section_separator(this));

    auto* search_row = new QHBoxLayout;
    search_row->addWidget(create_text_label(this, QStringLiteral("Rechercher:")));
    m_search = new AutocompleteEntry(
        this, [this](const QString& text) { return search_meds(text); }, {}, 35);
    search_row->addWidget(m_search);
    search_row->addWidget(create_styled_button(this, QStringLiteral("+ Ajouter"), [this] { add_med(); }));
    search_row->addStretch(1);
    body()->addLayout(search_row);

    auto* area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::Box);
    m_rows_frame = new QWidget(area);
    auto* rows_layout = new QVBoxLayout(m_rows_frame);
    rows_layout->setContentsMargins(4, 4, 4, 4);
    // This stretch stays the last item of the layout and pushes the rows to the top. add_med_row()
    // relies on it being there when it computes where to insert.
    rows_layout->addStretch(1);
    area->setWidget(m_rows_frame);
    body()->addWidget(area, 1);
    // The rows can be added only now, since add_med_row() needs m_rows_frame and its layout.
    for (const db::Record& line : lines)
        add_med_row(line);
    finish();
}

QStringList FlashPrescriptionDialog::search_meds(const QString& text) {
    // Kept beside the returned texts, which carry no record, so that add_med() can find the form,
    // dosage and packaging. Each search replaces the previous list.
    m_suggested = db::search_medications(text, 30);
    QStringList texts;
    for (const db::Record& med : m_suggested)
        texts << catalogue_rules::medication_suggestion(med);
    return texts;
}

void FlashPrescriptionDialog::add_med() {
    const QString text = m_search->text();
    if (text.isEmpty())
        return;
    // The field may hold a whole suggestion, so the name is taken out of it before it is compared
    // with the records.
    const QString name = catalogue_rules::medication_name_of(text);
    db::Record line{{QStringLiteral("medication_name"), name}};
    // The first suggestion with exactly this name prefills the row. If none matches, as with a
    // medication typed by hand, the row still goes in with its name alone and the doctor fills in
    // the rest.
    for (const db::Record& med : m_suggested) {
        if (med[u"name"].to_text() == name) {
            line.set(QStringLiteral("form"), med[u"form"].to_text());
            line.set(QStringLiteral("dosage"), catalogue_rules::first_dosage(med[u"dosages"].to_text()));
            line.set(QStringLiteral("quantity"), med[u"conditionnement"].to_text());
            break;
        }
    }
    add_med_row(line);
    m_search->clear();
}

// Serves stored lines and new ones alike: fields that the record lacks simply start without a
// value. The name is shown as a label and kept in the MedRow, so it can't be edited here, unlike
// the five entries.
void FlashPrescriptionDialog::add_med_row(const db::Record& line) {
    MedRow row;
    row.medication_name = line[u"medication_name"].to_text();
    auto* frame = new QFrame(m_rows_frame);
    // QLabel derives from QFrame, so a plain QFrame selector would also draw the border under the
    // labels inside the row. The object name limits it to the row itself.
    frame->setObjectName(QStringLiteral("med_row"));
    frame->setStyleSheet(QStringLiteral("QFrame#med_row { border-bottom: 1px solid %1; }")
                             .arg(style_color(QStringLiteral("border"))));
    row.frame = frame;
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(2, 2, 2, 4);
    auto* first = new QHBoxLayout;
    first->addWidget(create_text_label(frame, row.medication_name, 10, QStringLiteral("text"), true));
    row.dosage = dialog_entry(frame, 10, line[u"dosage"].to_text());
    row.form = dialog_entry(frame, 10, line[u"form"].to_text());
    first->addWidget(row.dosage);
    first->addWidget(row.form);
    first->addStretch(1);
    auto* remove = new QToolButton(frame);
    remove->setText(QStringLiteral("X"));
    remove->setAutoRaise(true);
    remove->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-weight: bold; }")
                              .arg(style_color(QStringLiteral("danger"))));
    // The row is identified by its frame and not by its position, because positions shift when an
    // earlier row is removed.
    connect(remove, &QToolButton::clicked, this, [this, frame] { remove_med(frame); });
    first->addWidget(remove);
    grid->addLayout(first, 0, 0);
    auto* second = new QHBoxLayout;
    second->addWidget(create_text_label(frame, QStringLiteral("Posologie:")));
    row.frequency = dialog_entry(frame, 18, line[u"frequency"].to_text());
    second->addWidget(row.frequency);
    second->addWidget(create_text_label(frame, QStringLiteral("Duree:")));
    row.duration = dialog_entry(frame, 10, line[u"duration"].to_text());
    second->addWidget(row.duration);
    second->addWidget(create_text_label(frame, QStringLiteral("Qte:")));
    // As wide as a catalogue's packaging ("Boite de 12 gelules").
    row.quantity = dialog_entry(frame, 20, line[u"quantity"].to_text());
    second->addWidget(row.quantity);
    second->addStretch(1);
    grid->addLayout(second, 1, 0);
    auto* layout = qobject_cast<QVBoxLayout*>(m_rows_frame->layout());
    // Inserts just above the closing stretch. With no rows the count is 1 and the frame goes to
    // index 0; with two rows the count is 3 and it goes to index 2. Screen order therefore matches
    // the order of m_rows.
    layout->insertWidget(layout->count() - 1, frame);
    m_rows.push_back(row);
}

void FlashPrescriptionDialog::remove_med(QWidget* row_frame) {
    // The entry leaves m_rows first, so store() can't read line edits that are about to be
    // destroyed.
    std::erase_if(m_rows, [row_frame](const MedRow& row) { return row.frame == row_frame; });
    row_frame->hide();
    // The call comes from the clicked signal of a button inside this frame, so deleting it at once
    // would destroy the sender while it is still emitting. Until the event loop deletes it, hide()
    // keeps it off the screen.
    row_frame->deleteLater();
}

// Gives a message while there are no rows and a null string once there is at least one.
QString FlashPrescriptionDialog::refusal() const {
    return m_rows.empty() ? QStringLiteral("Ajoutez au moins un medicament.") : QString();
}

void FlashPrescriptionDialog::store() {
    // The full list is handed over at each save, in row order, so a removed row is simply absent
    // from it.
    db::Records lines;
    for (const MedRow& row : m_rows)
        lines.push_back({{QStringLiteral("medication_name"), row.medication_name},
                         {QStringLiteral("dosage"), row.dosage->text().trimmed()},
                         {QStringLiteral("form"), row.form->text().trimmed()},
                         {QStringLiteral("frequency"), row.frequency->text().trimmed()},
                         {QStringLiteral("duration"), row.duration->text().trimmed()},
                         {QStringLiteral("quantity"), row.quantity->text().trimmed()}});
    keep_id(db::save_flash_prescription(name_entry()->text().trimmed(), lines, record_id()));
}
