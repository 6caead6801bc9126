#pragma once

#include "core/record.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;

// The WhatsApp notice of the consultation form: "Notifier par WhatsApp",
// unticked, disabled with "(API non configuree)" after it while the
// messaging service is not set up, and the choice of the template, the
// first chosen, choosable only while the box is ticked.
class NoticeSection : public QWidget {
    Q_OBJECT
public:
    NoticeSection(QWidget* parent, db::Records templates, bool service_configured);

    // The template to send when the box is ticked, else nothing.
    std::optional<qint64> chosen_template() const;

    QCheckBox* check() const { return m_notice; }
    QComboBox* template_box() const { return m_templates_box; }
    // "(API non configuree)", or nullptr when the service is set up.
    QLabel* hint() const { return m_hint; }

private:
    db::Records m_templates;
    QCheckBox* m_notice = nullptr;
    QLabel* m_hint = nullptr;
    QComboBox* m_templates_box = nullptr;
};
