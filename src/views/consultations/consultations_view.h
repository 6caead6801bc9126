#pragma once

#include "views/base/base_view.h"

#include <QString>
#include <QStringList>

#include <optional>

class ConsultationForm;
class ListPanel;
class QLabel;
class QSplitter;
class QTreeWidget;
class RoundedButton;

// The consultation screen: the practice's latest consultations on the left,
// the consultation form (new or stored) or a hint on the right. The screen
// owns the form's actions: the saves, the hand-offs to a new prescription
// or invoice, and opening or deleting a stored attachment.
class ConsultationsView : public BaseView {
    Q_OBJECT
public:
    static const QStringList COLUMNS;

    ConsultationsView(QWidget* parent, AppContext* app);

    void load_consultations();
    void new_consultation();
    void delete_consultation();
    void refresh() override;
    bool accepts_patient_hand_off() const override { return true; }
    // The new-patient hand-off: an empty form for that patient.
    void open_patient_form(qint64 patient_id) override;
    void show_form(std::optional<qint64> consultation_id = std::nullopt,
                   std::optional<qint64> patient_id = std::nullopt);

    // The form's actions.
    enum class Then { Stay, Prescribe, Invoice };
    void save(Then then);
    void cancel_form();
    void open_file(const QString& path);
    void delete_attachment(qint64 attachment_id, QWidget* line);

    std::optional<qint64> selected_consultation() const { return m_selected; }
    QTreeWidget* consultation_list() const;
    RoundedButton* new_button() const { return m_new; }
    RoundedButton* delete_button() const { return m_delete; }
    QSplitter* splitter() const;
    // The open form, or nullptr while the hint shows.
    ConsultationForm* form() const;
    // The hint, or nullptr while a form shows.
    QLabel* placeholder() const;

private:
    void build_ui();

    std::optional<qint64> m_selected;
    RoundedButton* m_new = nullptr;
    RoundedButton* m_delete = nullptr;
    ListPanel* m_split = nullptr;
};
