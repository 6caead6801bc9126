#pragma once

#include "core/record.h"
#include "views/base/base_view.h"

#include <QString>

#include <optional>

class ListPanel;
class PrescriptionForm;
class QLabel;
class QTreeWidget;
class QWidget;
class RoundedButton;

// Writes the prescription page for the patient, the stored header and the
// lines, and has the system open it (deleted a minute later). Nothing
// happens when the patient is gone. A setting that cannot give a sound
// page raises before any file is written; a page that cannot be written or
// opened shows "Erreur impression" over parent.
void print_prescription(QWidget* parent, qint64 patient_id, const db::Record& data, const db::Records& lines);

// The prescriptions: the 200 newest with their number of lines, and the
// prescription form in the right half for a new, renewed or selected one.
// Every save through the form reopens it on the stored prescription.
class PrescriptionsView : public BaseView {
    Q_OBJECT
public:
    PrescriptionsView(QWidget* parent, AppContext* app);

    void load_prescriptions();
    void new_prescription();
    void renew_prescription();
    void delete_prescription();
    void refresh() override;
    bool accepts_patient_hand_off() const override { return true; }
    void open_patient_form(qint64 patient_id) override;

    // The form's actions.
    void save();
    void print();
    void save_and_document();
    void save_and_invoice();
    void cancel_form();

    std::optional<qint64> selected_prescription() const { return m_selected; }
    QTreeWidget* prescription_list() const;
    // The open form, or nullptr while the hint shows.
    PrescriptionForm* form() const;
    QLabel* placeholder() const;
    RoundedButton* new_button() const { return m_new; }
    RoundedButton* renew_button() const { return m_renew; }
    RoundedButton* delete_button() const { return m_delete; }

private:
    struct Stored {
        qint64 id = 0;
        qint64 patient_id = 0;
        db::Record header;
        db::Records lines;
    };

    void build_ui();
    void show_form(std::optional<qint64> prescription_id = std::nullopt,
                   std::optional<qint64> patient_id = std::nullopt, db::Records lines = {});
    // Collects and stores the form, then reopens it on the stored
    // prescription; nothing when the form refuses or the store fails (the
    // box is shown).
    std::optional<Stored> store(bool audit);
    void save_and_hand_off(const QString& screen_name);

    std::optional<qint64> m_selected;
    ListPanel* m_split = nullptr;
    RoundedButton* m_new = nullptr;
    RoundedButton* m_renew = nullptr;
    RoundedButton* m_delete = nullptr;
};
