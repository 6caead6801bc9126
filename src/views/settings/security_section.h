#pragma once

#include "views/settings/settings_section.h"

#include <QString>

#include <vector>

class QRadioButton;
class QTreeWidget;
class RoundedButton;

// The "Securite" section: the connection history and the activity journal
// read from the audit log, their CSV exports and the clearing of the
// journal (the principal doctor's alone). Both lists reload whenever the
// section is shown.
class SecuritySection : public SettingsSection {
    Q_OBJECT
public:
    static constexpr int CONNECTION_ROWS = 200;
    static constexpr int JOURNAL_ROWS = 500;

    using SettingsSection::SettingsSection;

    void build(QWidget* frame) override;
    void shown() override;

    void load_connection_history();
    void export_connection_history_csv();
    void load_audit_log();
    void export_audit_csv();
    void clear_audit_log();

    // Chooses a filter ("Tout" or an action) as a click on its radio button.
    void set_filter(const QString& filter);
    const QString& filter() const { return m_filter; }

    QTreeWidget* conn_tree() const { return m_conn_tree; }
    QTreeWidget* audit_tree() const { return m_audit_tree; }
    const std::vector<QRadioButton*>& filter_buttons() const { return m_filter_buttons; }
    // nullptr for a replacement doctor.
    RoundedButton* clear_button() const { return m_clear; }

private:
    QTreeWidget* m_conn_tree = nullptr;
    QTreeWidget* m_audit_tree = nullptr;
    std::vector<QRadioButton*> m_filter_buttons;
    QString m_filter = QStringLiteral("Tout");
    RoundedButton* m_clear = nullptr;
};
