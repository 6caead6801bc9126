/*
 * Declares four dialogs that share the CatalogueDialog base and differ in their fields and in what
 * they save. The base is served through overrides: name_text() gives the raw name, refusal() a
 * reason not to save where rows or figures need checking, and store() writes the record. Widget
 * pointers start null, are set in the constructor and belong to their Qt parents, so no destructor
 * is needed here. The accessors expose those same live widgets, not copies of their values.
 */
#pragma once

#include "database/record.h"
#include "views/settings/dialogs/catalogue_dialog.h"

#include <optional>
#include <vector>

// Forward declarations are enough because the header only holds pointers to these classes.
class AutocompleteEntry;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QWidget;

// A preset prescription: its name and its medication lines.
class FlashPrescriptionDialog : public CatalogueDialog {
    Q_OBJECT
public:
    // Without an id the dialog starts blank and creates a prescription; with one it loads that
    // prescription for editing.
    FlashPrescriptionDialog(QWidget* parent, std::optional<qint64> flash_id = std::nullopt,
                            Callback callback = {});

    // One medication on screen. Apart from the name, the values live only in the fields until
    // store() reads them.
    struct MedRow {
        QString medication_name;
        // Parent of the five fields below and the key by which remove_med() finds the row;
        // deleting it deletes them too.
        QWidget* frame = nullptr;
        QLineEdit* dosage = nullptr;
        QLineEdit* form = nullptr;
        QLineEdit* frequency = nullptr;
        QLineEdit* duration = nullptr;
        QLineEdit* quantity = nullptr;
    };

    // Also replaces m_suggested, on which the next add_med() relies.
    QStringList search_meds(const QString& text);
    void add_med();
    // Expects the frame of a row in rows(); the frame is destroyed shortly after the call, along
    // with its fields.
    void remove_med(QWidget* row_frame);

    QLineEdit* name_entry() const { return m_name; }
    AutocompleteEntry* search_entry() const { return m_search; }
    // Refers to the live vector: adding or removing a medication can invalidate iterators and
    // references into it.
    const std::vector<MedRow>& rows() const { return m_rows; }

protected:
    QString name_text() const override;
    QString refusal() const override;
    void store() override;

private:
    void add_med_row(const db::Record& line);

    QLineEdit* m_name = nullptr;
    AutocompleteEntry* m_search = nullptr;
    QWidget* m_rows_frame = nullptr;
    std::vector<MedRow> m_rows;
    // Records behind the latest suggestions, from which add_med() fills in form, dosage and
    // quantity.
    db::Records m_suggested;
};

// A custom document template: name, category, content.
class DocTemplateDialog : public CatalogueDialog {
    Q_OBJECT
public:
    DocTemplateDialog(QWidget* parent, std::optional<qint64> template_id = std::nullopt,
                      Callback callback = {});

    QLineEdit* name_entry() const { return m_name; }
    QComboBox* category_box() const { return m_category; }
    QPlainTextEdit* content_box() const { return m_content; }

protected:
    QString name_text() const override;
    void store() override;

private:
    QLineEdit* m_name = nullptr;
    QComboBox* m_category = nullptr;
    QPlainTextEdit* m_content = nullptr;
};

// A convention: its entity, a percentage or per-act prices, notes. The
// convention and its prices are written in one transaction, and the
// dialog keeps the convention's id, so that a second save updates it.
class ConventionDialog : public CatalogueDialog {
    Q_OBJECT
public:
    ConventionDialog(QWidget* parent, std::optional<qint64> convention_id = std::nullopt,
                     Callback callback = {});

    // Ties an input field to the act it prices. An empty field means the act keeps its default
    // price.
    struct PriceRow {
        qint64 act_id = 0;
        QLineEdit* entry = nullptr;
        QString label; // "name (code)"
    };

    // Must be called after the checked mode is changed from code, since setChecked() does not emit
    // the clicked signal it is connected to.
    void toggle_mode();

    QLineEdit* name_entry() const { return m_name; }
    QComboBox* type_box() const { return m_type; }
    QRadioButton* percentage_choice() const { return m_percentage; }
    QRadioButton* prices_choice() const { return m_prices; }
    QLineEdit* percent_entry() const { return m_percent; }
    QWidget* percentage_block() const { return m_percentage_block; }
    QWidget* prices_block() const { return m_prices_block; }
    // In the order of the grid; acts with a stored price but no row are not included.
    const std::vector<PriceRow>& price_rows() const { return m_price_rows; }
    QLineEdit* notes_entry() const { return m_notes; }

protected:
    QString name_text() const override;
    QString refusal() const override;
    void store() override;

private:
    QLineEdit* m_name = nullptr;
    QComboBox* m_type = nullptr;
    QRadioButton* m_percentage = nullptr;
    QRadioButton* m_prices = nullptr;
    QLineEdit* m_percent = nullptr;
    QWidget* m_percentage_block = nullptr;
    QWidget* m_prices_block = nullptr;
    QWidget* m_filler = nullptr;
    std::vector<PriceRow> m_price_rows;
    // Stored prices of acts without a row (deactivated since): kept.
    std::vector<std::pair<qint64, double>> m_other_prices;
    QLineEdit* m_notes = nullptr;
};

// A WhatsApp message template: name and message.
class WhatsAppTemplateDialog : public CatalogueDialog {
    Q_OBJECT
public:
    // Without an id the dialog creates a template; with one it edits the stored template.
    WhatsAppTemplateDialog(QWidget* parent, std::optional<qint64> template_id = std::nullopt,
                           Callback callback = {});

    QLineEdit* name_entry() const { return m_name; }
    QPlainTextEdit* message_box() const { return m_message; }

protected:
    QString name_text() const override;
    void store() override;

private:
    QLineEdit* m_name = nullptr;
    QPlainTextEdit* m_message = nullptr;
};
