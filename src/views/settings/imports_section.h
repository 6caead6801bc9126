#pragma once

#include "views/settings/settings_section.h"

#include <exception>

class QCheckBox;
class QLabel;
class QLineEdit;

// The medication catalogue read from a workbook, added to or replacing it.
class MedicationsSection : public SettingsSection {
    Q_OBJECT
public:
    using SettingsSection::SettingsSection;

    void build(QWidget* frame) override;
    void load(const SettingsMap& settings) override;

    void select_xlsx();
    void import_xlsx_add();
    void import_xlsx_replace();

    QLabel* count_label() const { return m_count; }
    QLabel* path_label() const { return m_path; }
    QLabel* status_label() const { return m_status; }

private:
    // The chosen workbook, or nothing (after "Selectionnez un fichier
    // XLSX.") when none names an existing file.
    bool workbook_chosen() const;
    void refresh_count();
    void show_status(const QString& text, const QString& colour);
    // The status line says the import failed, then the "Erreur" box its cause.
    void show_import_failure(const std::exception& failure);

    QLabel* m_count = nullptr;
    QLabel* m_path = nullptr;
    QLabel* m_status = nullptr;
};

// The copy of the database, the CSV export of the main tables and the
// patient import.
class ImportExportSection : public SettingsSection {
    Q_OBJECT
public:
    using SettingsSection::SettingsSection;

    void build(QWidget* frame) override;

    void backup_db();
    void export_all();
    void import_patients();

    QLabel* patient_import_label() const { return m_patient_result; }
    QLabel* database_label() const { return m_database; }

private:
    QLabel* m_patient_result = nullptr;
    QLabel* m_database = nullptr;
};

// The daily automatic copy: its switch and folder.
class AutoBackupSection : public SettingsSection {
    Q_OBJECT
public:
    using SettingsSection::SettingsSection;

    void build(QWidget* frame) override;
    void load(const SettingsMap& settings) override;

    void select_backup_path();
    void save_auto_backup_settings();

    QCheckBox* switch_box() const { return m_switch; }
    QLineEdit* path_entry() const { return m_path; }
    QLabel* status_label() const { return m_status; }

private:
    void show_folder_state(bool enabled, const QString& folder);

    QCheckBox* m_switch = nullptr;
    QLineEdit* m_path = nullptr;
    QLabel* m_status = nullptr;
};
