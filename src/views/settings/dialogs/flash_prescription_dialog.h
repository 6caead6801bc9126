/*
 * Declares the form for a preset prescription, with the row type that ties each medication to its
 * entry fields.
 */
#pragma once

#include "core/record.h"
#include "views/settings/dialogs/catalogue_dialog.h"

#include <optional>
#include <vector>

class AutocompleteEntry;
class QLineEdit;
class QWidget;

// A preset prescription: its name and its medication lines.
class FlashPrescriptionDialog : public CatalogueDialog {
    Q_OBJECT
public:
    FlashPrescriptionDialog(QWidget* parent, std::optional<qint64> flash_id = std::nullopt,
                            Callback callback = {});

    // One medication on screen. The entries live inside the frame and are destroyed with it, so a
    // MedRow must not be used after its frame has gone.
    struct MedRow {
        QString medication_name;
        QWidget* frame = nullptr;
        QLineEdit* dosage = nullptr;
        QLineEdit* form = nullptr;
        QLineEdit* frequency = nullptr;
        QLineEdit* duration = nullptr;
        QLineEdit* quantity = nullptr;
    };

    QStringList search_meds(const QString& text);
    void add_med();
    void remove_med(QWidget* row_frame);

    AutocompleteEntry* search_entry() const { return m_search; }
    const std::vector<MedRow>& rows() const { return m_rows; }

protected:
    QString refusal() const override;
    void store() override;

private:
    void add_med_row(const db::Record& line);

    AutocompleteEntry* m_search = nullptr;
    // Holds the row frames, inside the scroll area.
    QWidget* m_rows_frame = nullptr;
    std::vector<MedRow> m_rows;
    // Records of the latest search, read by add_med().
    db::Records m_suggested;
};
