/*
 * Runs db::send_whatsapp_message against a fake service and checks both sides of the exchange: the
 * WhatsAppResult handed back and the requests the service recorded. The fixture puts its own
 * secret store, service address and timeout into process-wide settings, then commits one patient
 * and looks up one template for send() to use. Each test changes one of these before sending. The
 * WhatsAppRules tests need no fixture: they call the number, message and body functions directly.
 */
#include "database/database.h"
#include "support/fake_whatsapp.h"
#include "support/summary_rows.h"
#include "support/test_home.h"
#include "utils/clock.h"

#include <QElapsedTimer>

#include <functional>
#include <memory>

namespace {

using namespace std::chrono_literals;

// Expected in the Authorization header, and must not show up in a result text.
constexpr auto kToken = "tok-secret-123";
// Shared by two cases: no token, and a phone identifier made of blanks.
const QString kNotConfigured =
    QStringLiteral("API WhatsApp non configuree. Configurez le Token et Phone ID dans Parametres.");

class WhatsAppTest : public TestHome {
protected:
    // The order matters: the database must exist before settings and rows are written, and the
    // memory store must be in place before the token is set, because sends read the token from it.
    void SetUp() override {
        TestHome::SetUp();
        prepare_database();
        db::set_secret_store(m_store);
        db::set_whatsapp_base_url(m_service.url());
        // Long enough for a loaded machine to answer; the time-out test
        // shortens it.
        db::set_whatsapp_timeout(20s);
        db::set_whatsapp_token(QString::fromLatin1(kToken));
        // The spaces around the identifier are deliberate: the request path is expected to hold a
        // bare 1065.
        db::set_setting(QStringLiteral("wa_phone_number_id"), QStringLiteral(" 1065 "));
        db::set_setting(QStringLiteral("doctor_display_name"), QStringLiteral("Zarovivu"));
        utils::set_clock([] { return QDateTime(QDate(2025, 3, 5), QTime(9, 0)); });
        db::Connection conn;
        m_patient =
            add_patient(conn, {.last_name = "Duvizu", .first_name = "Zorid", .mobile = "0555 12-34.56"});
        m_template = conn.scalar("SELECT id FROM whatsapp_alert_templates WHERE name = 'Resultat disponible'")
                         .to_int();
        // send() does not use this connection, so the patient has to be committed before a test
        // can send to it.
        conn.commit();
    }
    // These settings outlive the fixture, so they are replaced before m_service and m_store go
    // away; otherwise a later test could still point at them.
    void TearDown() override {
        db::set_secret_store(nullptr);
        db::set_whatsapp_base_url(QUrl());
        db::set_whatsapp_timeout(0ms);
        TestHome::TearDown();
    }
    db::WhatsAppResult send() { return db::send_whatsapp_message(m_patient, m_template); }
    // The row id is kept per connection and survives the commit, so it is read from the connection
    // that did the insert.
    qint64 add_template(const QString& message) {
        db::Connection conn;
        conn.execute("INSERT INTO whatsapp_alert_templates (name, message) VALUES ('t', ?1)", {message});
        conn.commit();
        return conn.last_insert_id();
    }
    void set_phones(const char* mobile, const char* phone) {
        db::Connection conn;
        conn.execute("UPDATE patients SET mobile = ?1, phone = ?2 WHERE id = ?3", {mobile, phone, m_patient});
        conn.commit();
    }

    // Shared with the data store, so a test can still make it unavailable or change the token
    // behind set_whatsapp_token.
    std::shared_ptr<db::MemorySecretStore> m_store = std::make_shared<db::MemorySecretStore>();
    FakeService m_service;
    qint64 m_patient = 0;
    qint64 m_template = 0;
};

// Traces the whole path for the fixture's patient: 0555 12-34.56 loses its separators, its leading
// 0 becomes 213, and it is sent as 213555123456 without a plus. The body is compared as exact
// text, so field order counts too.
TEST_F(WhatsAppTest, PostsTheSeededTemplateToTheMessagesEndpoint) {
    const db::WhatsAppResult result = send();
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, "Message WhatsApp envoye avec succes.");
    ASSERT_EQ(m_service.requests.size(), 1u);
    const auto& r = m_service.requests[0];
    EXPECT_EQ(r.request_line, "POST /v18.0/1065/messages HTTP/1.1");
    EXPECT_EQ(r.headers.value("authorization"), "Bearer tok-secret-123");
    EXPECT_EQ(r.headers.value("content-type"), "application/json");
    EXPECT_EQ(r.body, R"({"messaging_product":"whatsapp","to":"213555123456","type":"text","text":{"body":)"
                      R"("Bonjour Zorid, vos resultats sont disponibles au cabinet. Dr Zarovivu."}})");
}

// An answer that confirms no message is a failure even when it is well-formed JSON, as {} shows.
// The service's text is quoted back to the user, so a token echoed in it has to come out as ***.
TEST_F(WhatsAppTest, EveryUnsuccessfulAnswerIsAResult) {
    const struct {
        FakeService::Answer answer;
        const char* begins;
        const char* holds;
    } cases[] = {
        {FakeService::Answer::EmptyObject, "Reponse API: {}", ""},
        {FakeService::Answer::Unauthorized, "Erreur API WhatsApp: ", "Invalid OAuth access token."},
        {FakeService::Answer::NotJson, "Erreur API WhatsApp: ", ""},
        {FakeService::Answer::EchoToken, "Reponse API: ", "***"},
    };
    for (const auto& c : cases) {
        m_service.answer = c.answer;
        const db::WhatsAppResult result = send();
        EXPECT_FALSE(result.success) << c.begins;
        EXPECT_TRUE(result.text.startsWith(QString::fromUtf8(c.begins))) << result.text.toStdString();
        EXPECT_TRUE(result.text.contains(QString::fromUtf8(c.holds))) << result.text.toStdString();
        EXPECT_FALSE(result.text.contains(QString::fromLatin1(kToken))) << result.text.toStdString();
    }
}

// The lower bound of 250 leaves some slack under the 300 ms limit; the upper bound of 5000 stays
// far below the fixture's 20 s, proving that the shortened limit was the one applied.
TEST_F(WhatsAppTest, ASilentServiceTimesOut) {
    m_service.answer = FakeService::Answer::Silent;
    db::set_whatsapp_timeout(300ms);
    QElapsedTimer clock;
    clock.start();
    const db::WhatsAppResult result = send();
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.text, "Erreur API WhatsApp: delai d'attente de la reponse depasse");
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_LT(clock.elapsed(), 5000);
}

// Nothing is expected to listen on port 1, so the connection itself fails. Only the start of the
// text is checked.
TEST_F(WhatsAppTest, NoServiceListeningIsAResult) {
    db::set_whatsapp_base_url(QUrl(QStringLiteral("http://127.0.0.1:1")));
    const db::WhatsAppResult result = send();
    EXPECT_FALSE(result.success);
    EXPECT_TRUE(result.text.startsWith(u"Erreur API WhatsApp: ")) << result.text.toStdString();
}

// on_request runs while the outer send waits for its answer, so the inner call re-enters the
// function. The inner call must be refused without reaching the service, hence a single request,
// and the outer one must still succeed.
TEST_F(WhatsAppTest, ASendWhileOneIsWaitingIsRefused) {
    db::WhatsAppResult nested;
    m_service.on_request = [&] { nested = send(); };
    EXPECT_TRUE(send().success);
    EXPECT_FALSE(nested.success);
    EXPECT_EQ(nested.text, "Un envoi WhatsApp est deja en cours.");
    EXPECT_EQ(m_service.requests.size(), 1u);
}

// A blank mobile falls back to the other phone: three spaces with 0661 00 00 00 gives
// 213661000000.
TEST_F(WhatsAppTest, NumbersAsTheServiceWantsThem) {
    const struct {
        const char* mobile;
        const char* phone;
        const char* to;
    } cases[] = {
        {"+213 555 12 34 56", "", "213555123456"},
        {"00213 555 12 34 56", "", "213555123456"},
        {"", "021.22.33.44", "21321223344"},
        {"   ", "0661 00 00 00", "213661000000"},
    };
    for (const auto& c : cases) {
        set_phones(c.mobile, c.phone);
        // Cleared each round so that requests[0] belongs to the current case.
        m_service.requests.clear();
        ASSERT_TRUE(send().success) << c.mobile;
        ASSERT_EQ(m_service.requests.size(), 1u);
        // The closing quote is part of the searched text, so a number with extra digits at its end
        // would not match.
        EXPECT_TRUE(m_service.requests[0].body.contains(QByteArray("\"to\":\"") + c.to + '"'))
            << m_service.requests[0].body.toStdString();
    }
}

// Each step leaves a later fault in place to show which check wins: patient, then phone, then
// template, then configuration. For instance, the third call has both an unknown template and no
// token, and reports the template.
TEST_F(WhatsAppTest, ChecksComeInOrderBeforeAnythingIsSent) {
    const qint64 none = 999999;
    EXPECT_EQ(db::send_whatsapp_message(none, none).text, "Patient introuvable");
    set_phones("", " ");
    EXPECT_EQ(db::send_whatsapp_message(m_patient, none).text, "Pas de numero de telephone");
    set_phones("0555123456", "");
    db::set_whatsapp_token(QString());
    EXPECT_EQ(db::send_whatsapp_message(m_patient, none).text, "Modele introuvable");
    EXPECT_EQ(send().text, kNotConfigured);
    db::set_whatsapp_token(QString::fromLatin1(kToken));
    db::set_setting(QStringLiteral("wa_phone_number_id"), QStringLiteral("  "));
    EXPECT_EQ(send().text, kNotConfigured);
    EXPECT_TRUE(m_service.requests.empty());
}

TEST_F(WhatsAppTest, AnUnreachableCredentialStoreIsAResult) {
    m_store->set_available(false);
    const db::WhatsAppResult result = send();
    EXPECT_FALSE(result.success);
    EXPECT_TRUE(result.text.startsWith(u"Le jeton WhatsApp ne peut pas etre lu"))
        << result.text.toStdString();
    EXPECT_TRUE(m_service.requests.empty());
}

// Written straight to the store, as set_whatsapp_token is not the only way a value can get there.
// The line break would end the Authorization header and start a second one, X-Autre.
TEST_F(WhatsAppTest, AStoredTokenThatWouldBreakItsHeaderIsNotSent) {
    m_store->write(QStringLiteral("wa_api_token"), QStringLiteral("tok\r\nX-Autre: 1"));
    const db::WhatsAppResult result = send();
    EXPECT_FALSE(result.success);
    EXPECT_TRUE(result.text.startsWith(u"Le jeton WhatsApp ne peut contenir")) << result.text.toStdString();
    EXPECT_TRUE(m_service.requests.empty());
}

// Unescaped, the slash would add a path segment and the question mark would start a query. Only
// the request line matters here, so the result is ignored.
TEST_F(WhatsAppTest, TheIdentifierStaysOnePathSegment) {
    db::set_setting(QStringLiteral("wa_phone_number_id"), QStringLiteral("10/65?x=1"));
    send();
    ASSERT_EQ(m_service.requests.size(), 1u);
    EXPECT_EQ(m_service.requests[0].request_line, "POST /v18.0/10%2F65%3Fx%3D1/messages HTTP/1.1");
}

// HEURE_RDV is given no value and leaves nothing behind, hence "a ," in the text; PATIENT_NOM
// comes from the patient's record, in capitals.
TEST_F(WhatsAppTest, ExtraVariablesFillTheirWordsAfterTheBuiltInOnes) {
    const qint64 t = add_template(QStringLiteral("RDV le [DATE_RDV] a [HEURE_RDV], [PATIENT_NOM]"));
    db::send_whatsapp_message(m_patient, t, {{QStringLiteral("DATE_RDV"), QStringLiteral("06/03/2025")}});
    ASSERT_EQ(m_service.requests.size(), 1u);
    EXPECT_TRUE(m_service.requests[0].body.contains(R"("body":"RDV le 06/03/2025 a , DUVIZU")"))
        << m_service.requests[0].body.toStdString();
}

// A leading 00 stands for the plus and must win over the single 0 that becomes +213: 0033 6...
// gives +336..., not a 213 number. Digits with neither prefix only gain a plus, and no-break
// spaces and tabs count as separators.
TEST(WhatsAppRules, NumberNormalisation) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"0555 12-34.56", "+213555123456"},
        {"+213 555 12 34 56", "+213555123456"},
        {"00213555123456", "+213555123456"},
        {"0033 6 12 34 56 78", "+33612345678"},
        {"555123456", "+555123456"},
        {"\t0555\u00a0123456", "+213555123456"},
        {"- . -", ""},
        {"+", ""},
    };
    for (const auto& [phone, expected] : cases)
        EXPECT_EQ(db::normalize_whatsapp_number(phone), expected) << phone.toStdString();
}

// Known words are replaced, unknown ones vanish, and the ends are trimmed while inner double
// spaces stay. Brackets that hold no plain word, such as [a-b] and [], are kept as text; [é_1]
// does count as a word, accent included, so it is removed.
TEST(WhatsAppRules, MessageFilling) {
    const db::WhatsAppVariables values = {{"PATIENT_PRENOM", "Zorid"},
                                          {"PATIENT_NOM", "DUVIZU"},
                                          {"NOM_MEDECIN", "Dr [Chef]"},
                                          {"CABINET", ""},
                                          {"DATE", "05/03/2025"}};
    const std::vector<std::pair<QString, QString>> cases = {
        {"Bonjour [PATIENT_PRENOM] [PATIENT_NOM], le [DATE].", "Bonjour Zorid DUVIZU, le 05/03/2025."},
        {"Rappel [DATE_RDV] a [HEURE_RDV] ok", "Rappel  a  ok"},
        {"  [CABINET] Bonjour  ", "Bonjour"},
        {"Signe [NOM_MEDECIN]", "Signe Dr [Chef]"}, // a value is never read as a placeholder
        {"[non ferme [a-b] [] [é_1]", "[non ferme [a-b] []"},
        {"[PATIENT_PRENOM][PATIENT_PRENOM]", "ZoridZorid"},
    };
    for (const auto& [message, expected] : cases)
        EXPECT_EQ(db::fill_whatsapp_message(message, values), expected) << message.toStdString();
}

TEST(WhatsAppRules, BodyKeepsItsFieldOrderAndEscapes) {
    EXPECT_EQ(db::whatsapp_request_body(QStringLiteral("213555"),
                                        QStringLiteral("Dites \"33\"\\ à\nbientôt\t\u0001 \U0001F600")),
              R"({"messaging_product":"whatsapp","to":"213555","type":"text","text":{"body":)"
              R"("Dites \"33\"\\ \u00e0\nbient\u00f4t\t\u0001 \ud83d\ude00"}})");
}

} // namespace
