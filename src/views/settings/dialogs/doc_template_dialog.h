/*
 * Declares the form for one document template, whose fields are filled on construction and read
 * back in store().
 */
#pragma once

#include "views/settings/dialogs/catalogue_dialog.h"

#include <optional>

class QComboBox;
class QPlainTextEdit;
class QWidget;

// A custom document template: name, category, content.
class DocTemplateDialog : public CatalogueDialog {
    Q_OBJECT
public:
    // Without an id the fields start from an empty record.
    DocTemplateDialog(QWidget* parent, std::optional<qint64> template_id = std::nullopt,
                      Callback callback = {});

    QComboBox* category_box() const { return m_category; }
    QPlainTextEdit* content_box() const { return m_content; }

protected:
    void store() override;

private:
    // Editable, so its text may be outside the list.
    QComboBox* m_category = nullptr;
    QPlainTextEdit* m_content = nullptr;
};
