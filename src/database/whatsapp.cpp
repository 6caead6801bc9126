/*
 * Sends a patient a text built from a stored template through the WhatsApp web service, and
 * manages the token this needs. send_whatsapp_message first gathers number, text and phone number
 * id from the database, then reads the token from the secret store, and only then posts the
 * request and waits for the reply on a nested event loop. The database connection is closed before
 * that wait, and a flag refuses a second send during it. Expected failures come back as a
 * WhatsAppResult with a text for the user. The token belongs in the secret store; a copy in the
 * settings table is moved there and blanked.
 */
#include "database/whatsapp.h"

#include "database/connection.h"
#include "database/secret_store.h"
#include "utils/clock.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <variant>

namespace db {
namespace {

using namespace std::chrono_literals;

// Names the entry in the secret store; the settings table uses the same key for the token it may
// still hold.
const QString kTokenKey = QStringLiteral("wa_api_token");
const QString kUnusableToken =
    QStringLiteral("Le jeton WhatsApp ne peut contenir que des lettres, chiffres et signes, sans espace.");
constexpr auto kDefaultTimeout = 15000ms;

// A function-local static is built on first use, so it does not depend on the order in which
// globals are initialised. An empty URL means the default address.
QUrl& base_url_setting() {
    static QUrl url;
    return url;
}

std::chrono::milliseconds& timeout_setting() {
    static std::chrono::milliseconds timeout = kDefaultTimeout;
    return timeout;
}

// A send waits on a nested event loop: anything that reaches send again
// from inside that loop must not post a second message.
bool g_sending = false;

constexpr std::string_view kPatientSql =
    "SELECT first_name, last_name, phone, mobile FROM patients WHERE id = ?1";
constexpr std::string_view kTemplateSql = "SELECT message FROM whatsapp_alert_templates WHERE id = ?1";
constexpr std::string_view kSettingsSql =
    "SELECT key, value FROM cabinet_settings WHERE key IN ('doctor_display_name', 'cabinet_name', "
    "'wa_phone_number_id')";
// Only a file of an earlier version holds a token here; the key itself
// stays (empty) so that such versions still find it.
constexpr std::string_view kClearFileTokenSql =
    "UPDATE cabinet_settings SET value = '' WHERE key = 'wa_api_token' AND value <> ''";

// What post needs from the database, copied out so that no connection stays open during the wait.
// The number in "to" has no leading plus sign.
struct SendData {
    QString to;
    QString message;
    QString phone_number_id;
};

WhatsAppResult failure(const QString& text) {
    return {false, text};
}

// Masks the token in text shown to the user. The empty case must be skipped: replacing an empty
// string would insert the stars between all characters.
QString scrubbed(QString text, const QString& token) {
    if (!token.isEmpty())
        text.replace(token, QStringLiteral("***"));
    return text;
}

// JSON truthiness of the member the service fills on success.
bool holds_something(const QJsonValue& v) {
    // A missing member arrives as Undefined and falls to the default, as null does. An empty array
    // is false, an array with one entry is true.
    switch (v.type()) {
    case QJsonValue::Array:
        return !v.toArray().isEmpty();
    case QJsonValue::Object:
        return !v.toObject().isEmpty();
    case QJsonValue::String:
        return !v.toString().isEmpty();
    case QJsonValue::Double:
        return v.toDouble() != 0.0;
    case QJsonValue::Bool:
        return v.toBool();
    default:
        return false;
    }
}

// Appends the service path to whatever path the base URL has. With base path "/api/" and
// identifier "12/3" the result is "/api/v18.0/12%2F3/messages".
QUrl messages_url(const QString& phone_number_id) {
    QUrl url = whatsapp_base_url();
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(u'/'))
        path.chop(1);
    // The identifier comes from a settings box: it must stay one segment.
    path += QStringLiteral("/v18.0/") + QString::fromLatin1(QUrl::toPercentEncoding(phone_number_id)) +
            QStringLiteral("/messages");
    // The path is already percent-encoded. The default mode of setPath would encode the percent
    // signs again and turn %2F into %252F.
    url.setPath(path, QUrl::TolerantMode);
    return url;
}

// Qt returns empty values for a body that is not JSON or has another shape, so the result is then
// an empty string and the caller adds no detail.
QString service_error_message(const QByteArray& body) {
    const QJsonObject error = QJsonDocument::fromJson(body).object().value(u"error").toObject();
    return error.value(u"message").toString();
}

// Posts the request and blocks until the reply finishes or the timer fires, while events other
// than user input keep running.
WhatsAppResult post(const SendData& data, const QString& token) {
    QNetworkRequest request(messages_url(data.phone_number_id));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // A redirect would carry the token to another address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.post(request, whatsapp_request_body(data.to, data.message));
    // The manager starts as the reply's parent; detaching it leaves the unique_ptr as sole owner.
    // It is declared after the manager, so the reply is destroyed first.
    reply->setParent(nullptr);
    const std::unique_ptr<QNetworkReply> owner(reply);

    bool timed_out = false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // The flag is set before abort, because abort makes the reply emit finished, which ends the
    // loop. The cancelled reply also carries an error, and the flag is what tells a timeout from
    // other failures.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timed_out = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeout_setting());
    // A reply that finished already has emitted its signal, and a quit before exec has no effect;
    // entering the loop then would wait for the timer.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    if (timed_out)
        return failure(QStringLiteral("Erreur API WhatsApp: delai d'attente de la reponse depasse"));
    // Read before the error test, since the service explains a refusal in the body as well.
    const QByteArray body = reply->readAll();
    if (reply->error() != QNetworkReply::NoError) {
        QString text = QStringLiteral("Erreur API WhatsApp: ") + reply->errorString();
        if (const QString detail = service_error_message(body); !detail.isEmpty())
            text += QStringLiteral(" (%1)").arg(detail);
        return failure(scrubbed(text, token));
    }
    QJsonParseError parse_error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parse_error);
    if (parse_error.error != QJsonParseError::NoError)
        return failure(QStringLiteral("Erreur API WhatsApp: ") + parse_error.errorString());
    // A reply without a network error is not enough: success also needs a non-empty "messages"
    // member. Anything else is shown to the user as received, with the token masked.
    if (doc.isObject() && holds_something(doc.object().value(u"messages")))
        return {true, QStringLiteral("Message WhatsApp envoye avec succes.")};
    return failure(scrubbed(
        QStringLiteral("Reponse API: ") + QString::fromUtf8(doc.toJson(QJsonDocument::Compact)), token));
}

// The checks that need the database, in the order the user should learn
// about them; nothing stays open while the service is awaited.
std::variant<WhatsAppResult, SendData> prepare_send(qint64 patient_id, qint64 template_id,
                                                    const WhatsAppVariables& extra) {
    // The variant holds either the failure to show or the complete data, never both. The phone
    // number id may still be empty here; send_whatsapp_message checks it together with the token.
    Connection conn(Access::Read);
    const auto patient = conn.query_one(kPatientSql, {patient_id});
    if (!patient)
        return failure(QStringLiteral("Patient introuvable"));
    // The mobile number is preferred, and the other one serves when it is blank.
    QString phone = patient->text(u"mobile").trimmed();
    if (phone.isEmpty())
        phone = patient->text(u"phone").trimmed();
    const QString number = normalize_whatsapp_number(phone);
    if (number.isEmpty())
        return failure(QStringLiteral("Pas de numero de telephone"));
    const auto tmpl = conn.query_one(kTemplateSql, {template_id});
    if (!tmpl)
        return failure(QStringLiteral("Modele introuvable"));

    QMap<QString, QString> settings;
    for (const Record& r : conn.query(kSettingsSql))
        settings.insert(r.text(u"key"), r.text(u"value"));
    WhatsAppVariables values = {
        {QStringLiteral("PATIENT_PRENOM"), patient->text(u"first_name")},
        {QStringLiteral("PATIENT_NOM"), patient->text(u"last_name").toUpper()},
        {QStringLiteral("NOM_MEDECIN"), settings.value(QStringLiteral("doctor_display_name"))},
        {QStringLiteral("CABINET"), settings.value(QStringLiteral("cabinet_name"))},
        {QStringLiteral("DATE"), utils::today().toString(QStringLiteral("dd/MM/yyyy"))},
    };
    // The extra values go last, and fill_whatsapp_message takes the first match, so they can add
    // words but not override the built-in ones.
    values.insert(values.end(), extra.begin(), extra.end());
    return SendData{number.mid(1), fill_whatsapp_message(tmpl->text(u"message"), values),
                    settings.value(QStringLiteral("wa_phone_number_id")).trimmed()};
}

// The stored token, trimmed; nothing when none is stored. Raises
// SecretStoreUnavailable.
std::optional<QString> stored_token() {
    // A token of blanks counts as none, so callers need not test for an empty string.
    auto token = secret_store()->read(kTokenKey);
    if (token)
        *token = token->trimmed();
    if (token && token->isEmpty())
        return std::nullopt;
    return token;
}

// The token travels in an HTTP header: a line break in it would let the
// settings box write headers of its own.
bool usable_token(const QString& token) {
    // Accepts the codes 0x21 to 0x7e. An empty token passes as well, which set_whatsapp_token
    // relies on to remove the stored one.
    return std::all_of(token.begin(), token.end(),
                       [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}

// The condition on value makes a repeated call change no row.
void clear_file_token() {
    Connection conn(Access::Write);
    conn.execute(kClearFileTokenSql);
    conn.commit();
}

} // namespace

void set_whatsapp_base_url(const QUrl& url) {
    base_url_setting() = url;
}

QUrl whatsapp_base_url() {
    const QUrl& url = base_url_setting();
    return url.isEmpty() ? QUrl(QStringLiteral("https://graph.facebook.com")) : url;
}

void set_whatsapp_timeout(std::chrono::milliseconds timeout) {
    // Zero or a negative time restores the default of 15 seconds.
    timeout_setting() = timeout > 0ms ? timeout : kDefaultTimeout;
}

// Drops blanks, hyphens and dots, then rewrites the prefix. "0550-12.34" becomes "05501234", then
// "2135501234" and finally "+2135501234"; "00213 55" becomes "+21355". The double zero is tested
// first, as the single-zero branch would also match it.
QString normalize_whatsapp_number(const QString& phone) {
    QString n;
    for (const QChar c : phone)
        if (!c.isSpace() && c != u'-' && c != u'.')
            n += c;
    // "00" is the international call prefix, as "+" is.
    if (n.startsWith(u"00"))
        n = u'+' + n.mid(2);
    else if (n.startsWith(u'0'))
        n = QStringLiteral("213") + n.mid(1);
    if (!n.startsWith(u'+'))
        n.prepend(u'+');
    // A lone plus sign means that no digits were given; callers see an empty string.
    return n.size() > 1 ? n : QString();
}

// Copies the message in a single pass, replacing known words in brackets and dropping unknown
// ones. Inserted values are not scanned again, so a name that contains "[DATE]" stays as it is.
// "Bonjour [PATIENT_PRENOM] [X]" with Anne gives "Bonjour Anne", the last blank being trimmed.
QString fill_whatsapp_message(const QString& message, const WhatsAppVariables& values) {
    static const QRegularExpression leftover(QStringLiteral("\\[[\\p{L}\\p{N}_]+\\]"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    const QStringView text(message);
    QString out;
    out.reserve(message.size());
    qsizetype i = 0;
    while (i < message.size()) {
        if (message[i] != u'[') {
            out += message[i++];
            continue;
        }
        bool replaced = false;
        for (const auto& [word, value] : values) {
            const QStringView rest = text.sliced(i + 1);
            // The closing bracket must follow the word at once, so CABINET does not match
            // "[CABINETS]". The step of word.size() + 2 then passes both brackets.
            if (!word.isEmpty() && rest.startsWith(word) && rest.sliced(word.size()).startsWith(u']')) {
                out += value;
                i += word.size() + 2;
                replaced = true;
                break;
            }
        }
        if (replaced)
            continue;
        // Anchored at i: without that option the match could be a later placeholder, and i would
        // advance by the wrong length.
        if (const auto m = leftover.match(message, i, QRegularExpression::NormalMatch,
                                          QRegularExpression::AnchorAtOffsetMatchOption);
            m.hasMatch()) {
            i += m.capturedLength();
            continue;
        }
        // A bracket that opens no placeholder is ordinary text. Only that one character is copied,
        // so "[[DATE]" gives a bracket followed by the date.
        out += message[i++];
    }
    return out.trimmed();
}

// Writes the JSON by hand with a fixed member order and plain ASCII output. Both arguments pass
// through quoted, which adds the quotation marks and escapes what would end or break the string.
QByteArray whatsapp_request_body(const QString& to, const QString& message) {
    const auto quoted = [](const QString& text) {
        QByteArray out = "\"";
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            switch (u) {
            case u'"':
                out += "\\\"";
                break;
            case u'\\':
                out += "\\\\";
                break;
            case u'\n':
                out += "\\n";
                break;
            case u'\r':
                out += "\\r";
                break;
            case u'\t':
                out += "\\t";
                break;
            case u'\b':
                out += "\\b";
                break;
            case u'\f':
                out += "\\f";
                break;
            default:
                if (u >= 0x20 && u < 0x7f)
                    out += static_cast<char>(u);
                else
                    out += "\\u" + QByteArray::number(u, 16).rightJustified(4, '0');
            }
        }
        return out + '"';
    };
    return "{\"messaging_product\":\"whatsapp\",\"to\":" + quoted(to) +
           ",\"type\":\"text\",\"text\":{\"body\":" + quoted(message) + "}}";
}

WhatsAppResult send_whatsapp_message(qint64 patient_id, qint64 template_id, const WhatsAppVariables& extra) {
    if (g_sending)
        return failure(QStringLiteral("Un envoi WhatsApp est deja en cours."));
    auto prepared = prepare_send(patient_id, template_id, extra);
    if (auto* result = std::get_if<WhatsAppResult>(&prepared))
        return *result;
    const SendData& data = std::get<SendData>(prepared);

    // An unreadable store and a missing token get different messages, since the user has to act
    // differently on each.
    std::optional<QString> token;
    try {
        token = stored_token();
    } catch (const SecretStoreUnavailable& e) {
        return failure(QStringLiteral("Le jeton WhatsApp ne peut pas etre lu: ") + e.message());
    }
    if (!token || data.phone_number_id.isEmpty())
        return failure(
            QStringLiteral("API WhatsApp non configuree. Configurez le Token et Phone ID dans Parametres."));
    // Checked again at sending, because the store may hold a token that did not pass through
    // set_whatsapp_token.
    if (!usable_token(*token))
        return failure(kUnusableToken);

    g_sending = true;
    // The destructor clears the flag on each way out, an exception in post included; otherwise
    // later sends would be refused until the program restarts.
    const struct Reset {
        ~Reset() { g_sending = false; }
    } reset;
    return post(data, *token);
}

// The secret store is updated before the settings table is blanked. If the store raises, the token
// in the file is still there.
void set_whatsapp_token(const QString& token) {
    const QString t = token.trimmed();
    if (!usable_token(t))
        throw Error(kUnusableToken);
    if (t.isEmpty())
        secret_store()->remove(kTokenKey);
    else
        secret_store()->write(kTokenKey, t);
    clear_file_token();
}

bool whatsapp_token_stored() {
    return stored_token().has_value();
}

// For callers that only need a yes or no: an unavailable store counts as no token, where
// whatsapp_token_stored would raise.
bool whatsapp_token_configured() {
    try {
        return whatsapp_token_stored();
    } catch (const SecretStoreUnavailable&) {
        return false;
    }
}

bool whatsapp_configured() {
    QString phone_number_id;
    {
        Connection conn(Access::Read);
        phone_number_id =
            conn.scalar("SELECT value FROM cabinet_settings WHERE key = 'wa_phone_number_id'").to_text();
    }
    // The identifier is tested first, so a blank one answers without touching the secret store.
    // The block above has closed the connection by then.
    return !phone_number_id.trimmed().isEmpty() && whatsapp_token_configured();
}

// True means that no token is left to move, whether it was moved now or there was none. On failure
// the result is false, and a token still in the file can be tried again by a later call.
bool migrate_whatsapp_token() {
    try {
        QString file_token;
        {
            Connection conn(Access::Read);
            file_token =
                conn.scalar("SELECT value FROM cabinet_settings WHERE key = 'wa_api_token'").to_text();
        }
        if (file_token.trimmed().isEmpty())
            return true;
        set_whatsapp_token(file_token);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace db
