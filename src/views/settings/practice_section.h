#pragma once

#include "views/settings/settings_section.h"

class QComboBox;
class QLineEdit;
class RoundedButton;

// The practice card of the "Cabinet" section: name, address, contacts, tax
// numbers, town and wilaya. Only the principal doctor may change them; for
// anybody else the boxes are read-only and the wilaya choice disabled.
class PracticeSection : public SettingsSection {
    Q_OBJECT
public:
    // The seven boxes filled through the screen's entries, in form order.
    static const QStringList ENTRY_KEYS;

    using SettingsSection::SettingsSection;

    void build(QWidget* frame) override;
    void load(const SettingsMap& settings) override;

    // "Enregistrer cabinet".
    void save_cabinet_settings();

    QLineEdit* city_box() const { return m_city; }
    QComboBox* wilaya_box() const { return m_wilaya; }
    // nullptr for a replacement doctor.
    RoundedButton* save_button() const { return m_save; }

private:
    QLineEdit* m_city = nullptr;
    QComboBox* m_wilaya = nullptr;
    RoundedButton* m_save = nullptr;
};
