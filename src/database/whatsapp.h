#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <utility>
#include <vector>

namespace db {

// Placeholder word (without its brackets) to the text that replaces it, in
// the order they are applied.
using WhatsAppVariables = std::vector<std::pair<QString, QString>>;

struct WhatsAppResult {
    bool success = false;
    QString text; // French, for the user; never holds the access token
};

// Sends a template to a patient through the WhatsApp Cloud API and waits
// for the answer (user input stays queued meanwhile). Every failure of the
// service's side is a result; database errors are raised.
WhatsAppResult send_whatsapp_message(qint64 patient_id, qint64 template_id,
                                     const WhatsAppVariables& extra = {});

// The service's address (scheme, host, port); an empty URL restores the
// public host. Tests point it at a local server.
void set_whatsapp_base_url(const QUrl& url);
QUrl whatsapp_base_url();
// How long a send waits for the answer; zero restores the 15 seconds.
void set_whatsapp_timeout(std::chrono::milliseconds timeout);

// The access token lives in the credential store (secret_store.h), never in
// the database. Saving an empty (or blank) token removes it. Raises
// SecretStoreUnavailable, with nothing stored anywhere, when the store
// cannot be reached, and db::Error for a token with blanks or control
// characters inside.
void set_whatsapp_token(const QString& token);
// False also when the store cannot be reached.
bool whatsapp_token_configured();
// Whether a token is stored; raises SecretStoreUnavailable when the store
// cannot be reached.
bool whatsapp_token_stored();
// Token stored and `wa_phone_number_id` not blank: messages can be sent.
bool whatsapp_configured();
// Files of earlier versions kept the token in the setting `wa_api_token`:
// moves it into the credential store and empties the setting. Run at each
// start; never raises. False when a token had to stay in the file (the
// store or the database could not be reached); the next start tries again.
bool migrate_whatsapp_token();

// The rules of a send, exposed for their tests.
// "+" and the digits the service is sent to, or empty when none is left.
QString normalize_whatsapp_number(const QString& phone);
// Replaces each "[word]" of values in one pass over the template (a value
// is never read as a placeholder), removes the bracketed words left and
// trims the result.
QString fill_whatsapp_message(const QString& message, const WhatsAppVariables& values);
// The request's JSON text, fields in the service's documented order, every
// character outside printable ASCII written as an escape.
QByteArray whatsapp_request_body(const QString& to, const QString& message);

} // namespace db
