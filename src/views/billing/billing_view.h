#pragma once

#include "core/record.h"
#include "views/base/base_view.h"

#include <QString>

#include <optional>

class InvoiceForm;
class QLabel;
class QLineEdit;
class ListPanel;
class QTreeWidget;
class RoundedButton;

// The practice's takings and invoices: revenue cards of the day, week and
// month (from the acts done, not from invoices), the invoices of a date
// range with their total, and the invoice form on the right.
class BillingView : public BaseView {
    Q_OBJECT
public:
    BillingView(QWidget* parent, AppContext* app);

    // The acts' revenue between the two dates, both included.
    static double get_ca_for_period(const QString& start_date, const QString& end_date);
    void update_ca_cards();
    void load_invoices();
    void new_invoice();
    void delete_invoice();
    void show_form(std::optional<qint64> invoice_id = std::nullopt,
                   std::optional<qint64> patient_id = std::nullopt);
    void export_invoices();
    void refresh() override;
    bool accepts_patient_hand_off() const override { return true; }
    void open_patient_form(qint64 patient_id) override;

    // The form's actions.
    void on_patient_select(const QString& text);
    void save_invoice();
    void save_and_print_invoice();

    std::optional<qint64> selected_invoice() const { return m_selected; }
    QTreeWidget* invoice_list() const;
    QLineEdit* start_box() const { return m_start; }
    QLineEdit* end_box() const { return m_end; }
    QLabel* total_label() const { return m_total; }
    // "CA Journalier", "CA Hebdomadaire", "CA Mensuel".
    QLabel* card_value(int index) const { return m_cards[index]; }
    InvoiceForm* form() const;
    QLabel* placeholder() const;
    RoundedButton* header_button(const QString& caption) const;

private:
    void build_ui();
    void build_placeholder();
    // Stores the open form's invoice; its id, or nothing when refused or
    // failed (both shown).
    std::optional<qint64> store_invoice(db::Record* saved = nullptr);
    void print_invoice_html(qint64 patient_id, const db::Record& invoice, qint64 invoice_id);

    std::optional<qint64> m_selected;
    QLabel* m_cards[3] = {};
    QLineEdit* m_start = nullptr;
    QLineEdit* m_end = nullptr;
    QLabel* m_total = nullptr;
    ListPanel* m_split = nullptr;
};
