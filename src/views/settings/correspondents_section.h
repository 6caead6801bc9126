#pragma once

#include "views/settings/settings_section.h"

class QLabel;
class QLineEdit;
class QListWidget;

// The recipients of referral letters (setting "destinataires", a JSON array
// of texts), offered by the new-document form. The list is stored at every
// addition and deletion.
class CorrespondentsSection : public SettingsSection {
    Q_OBJECT
public:
    // How long a status text stays, in milliseconds.
    static constexpr int STATUS_MS = 2500;

    using SettingsSection::SettingsSection;

    void build(QWidget* frame) override;
    void load(const SettingsMap& settings) override;

    void add_destinataire();
    void delete_destinataire();
    void save_correspondants_explicit();
    // Stores the list as shown, top to bottom.
    void save_destinataires_to_db();

    QLineEdit* entry() const { return m_entry; }
    QListWidget* dest_listbox() const { return m_list; }
    QLabel* status() const { return m_status; }
    QStringList rows() const;

private:
    void show_status(const QString& text);

    QLineEdit* m_entry = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_status = nullptr;
};
