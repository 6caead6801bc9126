#pragma once

#include "core/record.h"
#include "views/settings/settings_section.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class RoundedButton;

// The doctors' accounts, continuing the "Cabinet" card. The principal
// doctor gets his own account block and one block per replacement doctor;
// a replacement doctor gets only the change of his own password.
class AccountsSection : public SettingsSection {
    Q_OBJECT
public:
    // One replacement doctor's block: no user_id until it is saved.
    struct DoctorBlock {
        QFrame* frame = nullptr;
        std::optional<qint64> user_id;
        QLineEdit* id_entry = nullptr;
        QLineEdit* name_entry = nullptr;
        QLineEdit* pw_entry = nullptr;
        QLineEdit* pw_confirm = nullptr;
        RoundedButton* save = nullptr;
        RoundedButton* remove = nullptr;
    };

    using SettingsSection::SettingsSection;

    void build(QWidget* frame) override;
    void load(const SettingsMap& settings) override;

    void save_principal();
    // Appends a block for the account (id, username, first_name, last_name),
    // or an empty one for a new doctor.
    DoctorBlock& add_replace_doctor_block(const db::Record* account = nullptr);
    void refresh_replace_doctor_blocks();
    void save_replace_doctor(DoctorBlock& block);
    void delete_replace_doctor(DoctorBlock& block);
    void change_own_password();

    // Widgets of the principal block (nullptr for a replacement doctor).
    QLineEdit* principal_id() const { return m_principal_id; }
    QCheckBox* skip_login_box() const { return m_skip_login; }
    RoundedButton* principal_save() const { return m_principal_save; }
    QPushButton* add_button() const { return m_add; }
    const std::vector<std::unique_ptr<DoctorBlock>>& blocks() const { return m_blocks; }
    // The own-password button (nullptr for the principal doctor).
    RoundedButton* own_password_button() const { return m_own_save; }

private:
    void build_principal(QWidget* card, QVBoxLayout* column);
    void build_own_password_block(QWidget* card, QVBoxLayout* column);
    void remove_block(DoctorBlock& block);

    QLineEdit* m_principal_id = nullptr;
    QCheckBox* m_skip_login = nullptr;
    RoundedButton* m_principal_save = nullptr;
    QPushButton* m_add = nullptr;
    QWidget* m_container = nullptr;
    QVBoxLayout* m_container_column = nullptr;
    std::vector<std::unique_ptr<DoctorBlock>> m_blocks;
    RoundedButton* m_own_save = nullptr;
};
