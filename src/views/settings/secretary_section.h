#pragma once

#include "views/settings/settings_section.h"

#include <QString>

#include <map>
#include <utility>
#include <vector>

class QCheckBox;
class QLineEdit;
class RoundedButton;

// The "Secretaire" section: the password, permissions and delegated acts
// that the secretary program reads from the shared file. Only the principal
// doctor may save them; anybody else sees them read-only.
class SecretarySection : public SettingsSection {
    Q_OBJECT
public:
    using SettingsSection::SettingsSection;

    void build(QWidget* frame) override;
    void load(const SettingsMap& settings) override;

    void save_secretary_settings();

    QLineEdit* password_box() const { return m_password; }
    // Permission key to its box, in the stored order.
    const std::vector<std::pair<QString, QCheckBox*>>& permission_boxes() const { return m_permissions; }
    // Act id to its box, in the order offered.
    const std::vector<std::pair<qint64, QCheckBox*>>& act_boxes() const { return m_acts; }
    // nullptr for a replacement doctor.
    RoundedButton* save_button() const { return m_save; }

private:
    QLineEdit* m_password = nullptr;
    std::vector<std::pair<QString, QCheckBox*>> m_permissions;
    std::vector<std::pair<qint64, QCheckBox*>> m_acts;
    RoundedButton* m_save = nullptr;
};
