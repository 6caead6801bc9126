#pragma once

#include "core/record.h"
#include "rules/document_rules.h"
#include "views/base/base_view.h"

#include <QString>

#include <optional>

class NewDocumentForm;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class ListPanel;
class QTreeWidget;
class RoundedButton;

// The practice's medical documents: the newest ones by type on the left; on
// the right one document read-only, its edit form, or the new-document form
// with its templates and placeholders. The current document is the one the
// right panel shows.
class DocumentsView : public BaseView {
    Q_OBJECT
public:
    // What the right panel shows.
    enum class Panel { Placeholder, Detail, Edit, NewDocument };

    DocumentsView(QWidget* parent, AppContext* app);

    void load_documents();
    void new_document(std::optional<qint64> patient_id = std::nullopt);
    void delete_document();
    void refresh() override;
    bool accepts_patient_hand_off() const override { return true; }
    void open_patient_form(qint64 patient_id) override;

    // The new-document form's actions.
    void load_template();
    void save_new_document();
    void save_and_print_new_document();
    void save_and_invoice_new_document();

    // The text proposed for a type, filled for the patient and recipient.
    QString template_content(const QString& type_name, const QString& patient_text,
                             const QString& recipient_text);

    std::optional<db::Record> current_document() const { return m_current; }
    Panel panel() const { return m_panel_kind; }
    QTreeWidget* document_list() const;
    QComboBox* type_filter() const { return m_filter; }
    NewDocumentForm* new_form() const;
    // The detail's or edit form's widgets while shown, else nullptr.
    QLabel* detail_title() const { return m_detail_title; }
    QPlainTextEdit* detail_text() const { return m_detail_text; }
    QLineEdit* edit_title() const { return m_edit_title; }
    QPlainTextEdit* edit_content() const { return m_edit_content; }
    QWidget* panel_content() const;
    // A button of the header, or of the right panel's content, by caption.
    RoundedButton* header_button(const QString& caption) const;
    RoundedButton* panel_button(const QString& caption) const;

private:
    void build_ui();
    void build_detail_panel();
    void show_detail(const db::Record& document);
    void edit_inline(const db::Record& document);
    void save_edit(const db::Record& document);
    void on_select(qint64 id);
    void print_doc(const db::Record& document);
    void print_document(const QString& content, const QString& title);
    QStringList search_patients(const QString& text) const;
    document_rules::FillContext fill_context(const QString& patient_text, const QString& recipient_text);
    // Stores the open form's document and shows its detail; nothing when the
    // form refused or the store failed (both shown).
    std::optional<db::Record> store_new_document(bool audit);
    // Shows content in the right panel, or the hint when it is nullptr.
    void set_panel_content(QWidget* content, Panel kind);

    std::optional<db::Record> m_current;
    Panel m_panel_kind = Panel::Placeholder;
    QComboBox* m_filter = nullptr;
    ListPanel* m_split = nullptr;
    QLabel* m_detail_title = nullptr;
    QPlainTextEdit* m_detail_text = nullptr;
    QLineEdit* m_edit_title = nullptr;
    QPlainTextEdit* m_edit_content = nullptr;
};
