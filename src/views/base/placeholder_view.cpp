/*
 * Builds a centred notice for an unavailable screen and, under it, a patient line that stays
 * hidden until open_patient_form() is called. Each hand-off looks the patient up, stores the id
 * and replaces that line, so the last one wins.
 */
#include "views/base/placeholder_view.h"

#include "database/patients.h"
#include "views/base/labels.h"
#include "views/base/style.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderView::PlaceholderView(QWidget* parent, AppContext* app, const QString& title)
    : BaseView(parent, app)
    , m_message(create_text_label(this, title + QStringLiteral("\n\nCet ecran n'est pas encore disponible."),
                                  12, QStringLiteral("text_secondary")))
    , m_patient(create_text_label(this, QString(), 10)) {
    set_background(this, QStringLiteral("bg"));
    m_message->setAlignment(Qt::AlignCenter);
    m_patient->setAlignment(Qt::AlignCenter);
    m_patient->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_message);
    layout->addWidget(m_patient);
    layout->addStretch();
}

void PlaceholderView::open_patient_form(qint64 patient_id) {
    // The lookup precedes every change, so a failure it raises leaves the previous hand-off on
    // show.
    const auto row = db::get_patient(patient_id);
    const QString who = row ? QStringLiteral("%1 %2 (%3)")
                                  .arg(row->text(u"last_name"), row->text(u"first_name"))
                                  .arg(patient_id)
                            : QStringLiteral("patient %1 introuvable").arg(patient_id);
    // The id is kept even when no row was found; id 12 then reads "patient 12 introuvable".
    m_patient_id = patient_id;
    m_patient->setText(QStringLiteral("Nouveau formulaire pour: ") + who);
    m_patient->show();
}

QString PlaceholderView::message() const {
    return m_message->text();
}

QString PlaceholderView::patient_text() const {
    return m_patient->text();
}
