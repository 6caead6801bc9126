#include "views/base/placeholder_view.h"

#include "database/patients.h"
#include "utils/constants.h"
#include "views/base/style.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderView::PlaceholderView(QWidget* parent, AppContext* app, const QString& title)
    : BaseView(parent, app)
    , m_message(new QLabel(title + QStringLiteral("\n\nCet ecran n'est pas encore disponible."), this))
    , m_patient(new QLabel(this)) {
    set_background(this, QStringLiteral("bg"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setFont(app_font(12));
    m_message->setStyleSheet(QStringLiteral("color: %1;").arg(constants::color("text_secondary")));
    m_patient->setAlignment(Qt::AlignCenter);
    m_patient->setFont(app_font(10));
    m_patient->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_message);
    layout->addWidget(m_patient);
    layout->addStretch();
}

void PlaceholderView::open_patient_form(qint64 patient_id) {
    const auto row = db::get_patient(patient_id);
    const QString who = row ? QStringLiteral("%1 %2 (%3)")
                                  .arg(row->text(u"last_name"), row->text(u"first_name"))
                                  .arg(patient_id)
                            : QStringLiteral("patient %1 introuvable").arg(patient_id);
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
