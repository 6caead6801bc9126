/*
 * Declares the form for one WhatsApp template, which is stored through store().
 */
#pragma once

#include "views/settings/dialogs/catalogue_dialog.h"

#include <optional>

class QPlainTextEdit;
class QWidget;

// A WhatsApp message template: name and message.
class WhatsAppTemplateDialog : public CatalogueDialog {
    Q_OBJECT
public:
    WhatsAppTemplateDialog(QWidget* parent, std::optional<qint64> template_id = std::nullopt,
                           Callback callback = {});

    QPlainTextEdit* message_box() const { return m_message; }

protected:
    void store() override;

private:
    // Plain text, so the message is saved without formatting.
    QPlainTextEdit* m_message = nullptr;
};
