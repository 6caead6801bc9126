#pragma once

#include "views/settings/dialogs/catalogue_dialog.h"

#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QWidget;

// The widgets of the convention dialog under its name, top to bottom, as
// its layout builder makes them from the stored convention; the dialog
// holds what they do.
struct ConventionDialogLayout {
    struct PriceRow {
        qint64 act_id = 0;
        QLineEdit* entry = nullptr;
        QString label; // "name (code)"
    };

    QComboBox* type = nullptr;
    QRadioButton* percentage = nullptr;
    QRadioButton* prices = nullptr;
    QWidget* percentage_block = nullptr;
    QLineEdit* percent = nullptr;
    QWidget* prices_block = nullptr;
    std::vector<PriceRow> price_rows; // one per active act, in the acts' order
    // Takes the height the per-act block leaves when it is hidden.
    QWidget* filler = nullptr;
    QLineEdit* notes = nullptr;
};

// A convention: its entity, a percentage or per-act prices, notes. The
// convention and its prices are written in one transaction, and the
// dialog keeps the convention's id, so that a second save updates it.
class ConventionDialog : public CatalogueDialog {
    Q_OBJECT
public:
    using PriceRow = ConventionDialogLayout::PriceRow;

    ConventionDialog(QWidget* parent, std::optional<qint64> convention_id = std::nullopt,
                     Callback callback = {});

    // Shows the block of the chosen mode and hides the other.
    void toggle_mode();

    QComboBox* type_box() const { return m_ui.type; }
    QRadioButton* percentage_choice() const { return m_ui.percentage; }
    QRadioButton* prices_choice() const { return m_ui.prices; }
    QLineEdit* percent_entry() const { return m_ui.percent; }
    QWidget* percentage_block() const { return m_ui.percentage_block; }
    QWidget* prices_block() const { return m_ui.prices_block; }
    const std::vector<PriceRow>& price_rows() const { return m_ui.price_rows; }
    QLineEdit* notes_entry() const { return m_ui.notes; }

protected:
    QString refusal() const override;
    void store() override;

private:
    ConventionDialogLayout m_ui;
    // Stored prices of acts without a row (deactivated since): kept.
    std::vector<std::pair<qint64, double>> m_other_prices;
};
