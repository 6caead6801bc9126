/*
 * Checks how the text of a medical document is produced and made into a record. A FillContext
 * carries the doctor, settings, day and optional patient, recipient and reason; fill_template puts
 * these into a text's placeholders. That text is a custom template or a built-in one, while
 * bilan_content composes the lab request from a catalogue; template_content chooses between the
 * three. The fixture only offers static builders, so the tests share no state and each changes its
 * own copy of the context.
 */
#include "rules/document_rules.h"

#include <gtest/gtest.h>

namespace dr = document_rules;

namespace {

class DocumentRules : public ::testing::Test {
protected:
    // Patient, recipient and last reason are left unset on purpose: the bare context doubles as
    // the case where those values are missing.
    static dr::FillContext context() {
        dr::FillContext c;
        c.doctor_name = QStringLiteral("Rudize Darer");
        c.settings = {
            {"cabinet_city", "Blida"}, {"cabinet_address", "12 rue Larbi"}, {"cabinet_name", "Cabinet X"}};
        c.today = QDate(2025, 3, 5);
        return c;
    }
    // The birthday falls on 2 January, so the age is 42 on 5 March 2025 but still 41 on 1 January
    // 2025.
    static db::Record patient() {
        return {{"id", 7}, {"last_name", "Duvizu"}, {"first_name", "Amel"}, {"birth_date", "1983-01-02"}};
    }
};

TEST_F(DocumentRules, EachPlaceholderIsReplacedByItsValue) {
    dr::FillContext with = context();
    with.patient = patient();
    with.recipient = QStringLiteral("Dr Kaci");
    with.last_reason = QStringLiteral("douleurs");
    // The address stays set while the city is emptied, so [VILLE] must fall back on it. The
    // cabinet name is removed altogether, which must give an empty text.
    dr::FillContext without = context();
    without.settings[QStringLiteral("cabinet_city")] = QString();
    without.settings.remove(QStringLiteral("cabinet_name"));
    // The date and the age both follow the day given, not the clock.
    dr::FillContext before_birthday = with;
    before_birthday.today = QDate(2025, 1, 1);

    struct Case {
        const char* text;
        const dr::FillContext* context;
        const char* expected;
    };
    // Missing values come out in two ways: recipient, patient name and reason leave a run of
    // underscores, while first name, age and cabinet leave nothing. Unknown or lower-case
    // placeholders stay as written, and a placeholder that occurs twice is replaced twice.
    const Case cases[] = {
        {"[NOM_MEDECIN]", &with, "Rudize Darer"},
        {"[VILLE]", &with, "Blida"},
        {"[VILLE]", &without, "12 rue Larbi"},
        {"[DATE]", &with, "05/03/2025"},
        {"[CABINET]", &with, "Cabinet X"},
        {"[CABINET]", &without, ""},
        {"[DESTINATAIRE]", &with, "Dr Kaci"},
        {"[DESTINATAIRE]", &without, "_______________"},
        {"[PATIENT_NOM]", &with, "DUVIZU Amel"},
        {"[PATIENT_NOM]", &without, "_______________"},
        {"[PATIENT_PRENOM]", &with, "Amel"},
        {"[PATIENT_PRENOM]", &without, ""},
        {"[PATIENT_AGE]", &with, "42 ans"},
        {"[PATIENT_AGE]", &without, ""},
        {"[PATIENT_AGE]", &before_birthday, "41 ans"},
        {"[DATE]", &before_birthday, "01/01/2025"},
        {"[MOTIF]", &with, "douleurs"},
        {"[MOTIF]", &without, "_______________"},
        {"[INCONNU] [nom] [DATE][DATE]", &with, "[INCONNU] [nom] 05/03/202505/03/2025"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dr::fill_template(QString::fromUtf8(c.text), *c.context), QString::fromUtf8(c.expected))
            << c.text;
}

// The text must be filled in a single pass. Replacing one placeholder after another would turn the
// doctor's name, here "[PATIENT_NOM]", into the patient's name.
TEST_F(DocumentRules, AValueHoldingAPlaceholderIsNotReplacedAgain) {
    dr::FillContext c = context();
    c.doctor_name = QStringLiteral("[PATIENT_NOM]");
    c.patient = patient();
    // Only the last name is put in capitals; the first name goes in as it is, brackets included.
    c.patient->set("first_name", "[DATE] [MOTIF]");
    EXPECT_EQ(dr::fill_template("Dr [NOM_MEDECIN] / [PATIENT_NOM]", c),
              "Dr [PATIENT_NOM] / DUVIZU [DATE] [MOTIF]");
}

TEST_F(DocumentRules, BuiltInTextsAreFilledLineByLine) {
    dr::FillContext c = context();
    // The whole text is compared, which also pins the blank lines. No patient is set, so
    // underscores stand in for the name.
    const QString certificate = dr::fill_template(dr::builtin_template("Certificat medical"), c);
    EXPECT_EQ(certificate,
              "Je soussigne(e), Docteur Rudize Darer,\ncertifie avoir examine ce jour 05/03/2025:\n\n"
              "_______________\n\nCertificat remis en mains propres.\n\n"
              "Fait a Blida, le 05/03/2025\nDr Rudize Darer");
    const QString referral = dr::fill_template(dr::builtin_template("Lettre d'orientation"), c);
    EXPECT_TRUE(referral.contains("A l'attention du Docteur _______________\n"));
    EXPECT_TRUE(referral.contains("pour _______________."));
    EXPECT_TRUE(dr::builtin_template("Arret de travail").startsWith("CERTIFICAT D'ARRET DE TRAVAIL\n\n"));
    // A type without a built-in text gives an empty string, not an error.
    EXPECT_EQ(dr::builtin_template("Compte rendu"), "");
}

TEST_F(DocumentRules, WithoutATownTheDateLineLeavesOutWhere) {
    // The lambda needs no capture because context() is static. Texts come in as UTF-8, which
    // matters for the row whose two escaped bytes are an accented "a".
    const auto filled = [](const char* city, const char* address, const char* text) {
        dr::FillContext c = context();
        c.settings[QStringLiteral("cabinet_city")] = QString::fromUtf8(city);
        c.settings[QStringLiteral("cabinet_address")] = QString::fromUtf8(address);
        return dr::fill_template(QString::fromUtf8(text), c);
    };
    struct Case {
        const char *city, *address, *text, *expected;
    };
    // The place is the city, else the address, and an address of spaces counts as empty. With
    // neither, "a [VILLE]," is taken out and "Fait" joins "le"; the accent, capitals and a missing
    // comma make no difference, and the capitals of what remains are kept. In "Va a [VILLE],
    // lentement" nothing is removed, although the text after the comma begins with "le".
    const Case cases[] = {
        {"Blida", "", "Fait a [VILLE], le [DATE]", "Fait a Blida, le 05/03/2025"},
        {"", "12 rue Larbi", "Fait a [VILLE], le [DATE]", "Fait a 12 rue Larbi, le 05/03/2025"},
        {"", "", "Fait a [VILLE], le [DATE]", "Fait le 05/03/2025"},
        {"", "  ", "Fait a [VILLE], le [DATE]", "Fait le 05/03/2025"},
        {"", "", "Fait \xc3\xa0 [VILLE] le [DATE]", "Fait le 05/03/2025"},
        {"", "", "FAIT A [VILLE], LE [DATE]", "FAIT LE 05/03/2025"},
        // Only the place of the date line goes; any other use stays.
        {"", "", "Cabinet de [VILLE].", "Cabinet de ."},
        {"", "", "Va a [VILLE], lentement", "Va a , lentement"},
        {"", "", "Fait a [VILLE], le [DATE]\nDr [NOM_MEDECIN]", "Fait le 05/03/2025\nDr Rudize Darer"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filled(c.city, c.address, c.text), QString::fromUtf8(c.expected)) << c.text;
    // The built-in texts that carry the line.
    for (const char* type : {"Certificat medical", "Arret de travail"})
        EXPECT_TRUE(filled("", "", dr::builtin_template(type).toUtf8().constData())
                        .contains("\nFait le 05/03/2025\nDr Rudize Darer"))
            << type;
}

TEST_F(DocumentRules, DoctorNameFallsBackToTheUsersLastName) {
    // The given name wins, then the user's last name. A null user is allowed and gives an empty
    // name.
    const db::Record user{{"last_name", "Systeme"}};
    EXPECT_EQ(dr::doctor_name("Rudize Darer", &user), "Rudize Darer");
    EXPECT_EQ(dr::doctor_name("", &user), "Systeme");
    EXPECT_EQ(dr::doctor_name("", nullptr), "");
}

TEST_F(DocumentRules, LabTestRequestListsActiveItemsOfNonEmptyCategories) {
    dr::FillContext c = context();
    c.patient = patient();
    c.recipient = QStringLiteral("Labo Central");
    // Each entry pairs a category record with the records of its items. "Vide" has no items, so
    // its heading must not appear in the text.
    const std::vector<db::BilanCategory> catalogue = {
        {{{"category_name", "Hematologie"}}, {{{"item_name", "FNS"}}, {{"item_name", "VS"}}}},
        {{{"category_name", "Vide"}}, {}},
        {{{"category_name", "Biochimie"}}, {{{"item_name", "Glycemie"}}}},
    };
    EXPECT_EQ(dr::bilan_content(c, catalogue),
              "DEMANDE DE BILAN\n\nDr Rudize Darer\nDate: 05/03/2025\n\nPatient: DUVIZU Amel\n\n"
              "A l'attention de: Labo Central\n\nVeuillez pratiquer le bilan suivant:\n" +
                  QString(40, '=') +
                  "\n\n>> Hematologie:\n   [ ] FNS\n   [ ] VS\n\n>> Biochimie:\n   [ ] Glycemie\n\n\n"
                  "Merci.\nDr Rudize Darer");

    // Without a patient the "Patient:" line is left out, unlike in fill_template, where
    // underscores take the place of the name.
    dr::FillContext bare = context();
    const std::vector<db::BilanCategory> empty = {{{{"category_name", "Vide"}}, {}}};
    const QString none = dr::bilan_content(bare, empty);
    EXPECT_FALSE(none.contains(">> "));
    EXPECT_FALSE(none.contains("Patient:"));
    EXPECT_TRUE(none.endsWith("=\n\n\nMerci.\nDr Rudize Darer"));
    // No catalogue at all is a different case from a catalogue of empty categories: only the
    // former prints the notice that no test is configured.
    EXPECT_TRUE(dr::bilan_content(bare, std::nullopt).contains("\n(Aucun examen configure)\n\nMerci."));
}

TEST_F(DocumentRules, TemplateLookupPrefersCustomThenLabRequestThenBuiltIn) {
    const db::Records templates = {{{"name", "Certificat medical"}, {"content", "Perso [VILLE]"}},
                                   {{"name", "Demande de bilan"}, {"content", "Bilan perso"}}};
    int catalogue_reads = 0;
    // The catalogue is handed over as a function so that it is read only when the lab request has
    // to be composed. The counter makes each read visible.
    const auto catalogue = [&]() -> std::optional<std::vector<db::BilanCategory>> {
        ++catalogue_reads;
        return std::vector<db::BilanCategory>{};
    };
    const dr::FillContext c = context();
    // Custom texts go through fill_template as well: "Perso [VILLE]" becomes "Perso Blida".
    EXPECT_EQ(dr::template_content("Certificat medical", templates, c, catalogue), "Perso Blida");
    // A custom text named like the lab request wins over the composed one, so the catalogue is
    // still unread after this call.
    EXPECT_EQ(dr::template_content("Demande de bilan", templates, c, catalogue), "Bilan perso");
    EXPECT_EQ(catalogue_reads, 0);
    // Without custom templates the lab request is built from the catalogue, at the cost of exactly
    // one read.
    EXPECT_TRUE(dr::template_content("Demande de bilan", {}, c, catalogue).startsWith("DEMANDE DE BILAN"));
    EXPECT_EQ(catalogue_reads, 1);
    // No custom template bears this name, so the built-in text is used; "Compte rendu" has neither
    // and stays empty.
    EXPECT_TRUE(dr::template_content("Arret de travail", templates, c, catalogue).startsWith("CERTIFICAT"));
    EXPECT_EQ(dr::template_content("Compte rendu", templates, c, catalogue), "");
}

TEST_F(DocumentRules, TypesRecipientsAndStoredRecord) {
    // One name is already a built-in type and must not be listed twice. The other is new and
    // follows the eight built-in types, after "Autre", which gives nine.
    const db::Records templates = {{{"name", "Certificat de vaccination"}}, {{"name", "Certificat medical"}}};
    const QStringList types = dr::type_choices(templates);
    ASSERT_EQ(types.size(), 9);
    EXPECT_EQ(types.first(), "Certificat medical");
    EXPECT_EQ(types[7], "Autre");
    EXPECT_EQ(types[8], "Certificat de vaccination");

    EXPECT_TRUE(dr::has_recipient("Lettre d'orientation"));
    EXPECT_TRUE(dr::has_recipient("Demande de bilan"));
    EXPECT_FALSE(dr::has_recipient("Certificat medical"));

    // Recipients are stored as a JSON array of strings. Broken JSON or an object gives an empty
    // list instead of a failure.
    EXPECT_EQ(dr::recipients(R"(["Dr A", "Labo B"])"), QStringList({"Dr A", "Labo B"}));
    EXPECT_TRUE(dr::recipients("not json").isEmpty());
    EXPECT_TRUE(dr::recipients(R"({"a": 1})").isEmpty());

    EXPECT_EQ(dr::document_type_code("Demande de bilan"), "bilan");
    // A custom type has no code of its own and is stored as "other".
    EXPECT_EQ(dr::document_type_code("Certificat de vaccination"), "other");
    // A title of spaces falls back to the type name, and the content loses its outer whitespace.
    // The comparison covers the whole record, so an extra field would fail too.
    const db::Record r = dr::new_document_record(4, "Compte rendu", "   ", "  texte \n");
    EXPECT_EQ(r, (db::Record{{"patient_id", 4},
                             {"document_type", "report"},
                             {"title", "Compte rendu"},
                             {"content", "texte"}}));
}

} // namespace
