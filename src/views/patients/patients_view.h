#pragma once

#include "views/base/base_view.h"

#include <QString>

#include <optional>

class ListPanel;
class PatientForm;
class QLabel;
class QLineEdit;
class QSplitter;
class QTreeWidget;
class RoundedButton;

// The patient register: the active patients found by name, social-security
// number or telephone, with the patient form in the right half for a new or
// a selected patient, and the CSV export of the whole register. The list
// widget is the only copy of what it shows.
class PatientsView : public BaseView {
    Q_OBJECT
public:
    // At most this many patients go into an export.
    static constexpr int EXPORT_LIMIT = 10000;

    PatientsView(QWidget* parent, AppContext* app);

    void load_patients(const QString& search = QString());
    void search_patients(const QString& text);
    void new_patient();
    void export_patients();
    void refresh() override;

    // The form's actions.
    void save_patient();
    void archive_patient();
    void cancel_form();

    std::optional<qint64> selected_patient() const { return m_selected_patient; }
    QTreeWidget* patient_list() const;
    QLabel* count_label() const { return m_count; }
    QLineEdit* search_entry() const { return m_search; }
    RoundedButton* new_button() const { return m_new; }
    RoundedButton* export_button() const { return m_export; }
    QSplitter* splitter() const;
    // The open form, or nullptr while the placeholder shows.
    PatientForm* form() const;
    QLabel* placeholder() const;

private:
    void build_ui();
    void show_patient_form(std::optional<qint64> patient_id = std::nullopt);

    std::optional<qint64> m_selected_patient;
    ListPanel* m_split = nullptr;
    QLabel* m_count = nullptr;
    QLineEdit* m_search = nullptr;
    RoundedButton* m_new = nullptr;
    RoundedButton* m_export = nullptr;
    // True from the construction's load until control returns to the event
    // loop: the shell's refresh of the first display comes in between.
    bool m_just_loaded = false;
};
