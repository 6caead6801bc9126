#pragma once

#include "views/settings/settings_section.h"

class QComboBox;
class QLineEdit;
class QTreeWidget;

// The catalogue of medical acts with their prices and categories: acts
// are added and deactivated at once; the consultation ("C") stays.
class ActsSection : public SettingsSection {
    Q_OBJECT
public:
    static const QStringList CATEGORIES;

    using SettingsSection::SettingsSection;

    void build(QWidget* frame) override;
    void load(const SettingsMap& settings) override;

    // Refills the list with the active acts.
    void load_acts();
    void add_act();
    void delete_act();

    QLineEdit* name_box() const { return m_name; }
    QLineEdit* code_box() const { return m_code; }
    QLineEdit* price_box() const { return m_price; }
    QComboBox* category_box() const { return m_category; }
    QTreeWidget* acts_tree() const { return m_tree; }

private:
    QLineEdit* m_name = nullptr;
    QLineEdit* m_code = nullptr;
    QLineEdit* m_price = nullptr;
    QComboBox* m_category = nullptr;
    QTreeWidget* m_tree = nullptr;
};
