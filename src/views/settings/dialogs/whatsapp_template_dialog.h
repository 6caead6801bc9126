#pragma once

#include "views/settings/dialogs/catalogue_dialog.h"

#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

// A WhatsApp message template: name and message.
class WhatsAppTemplateDialog : public CatalogueDialog {
    Q_OBJECT
public:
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
