/*
 * Follows a consultation from typed form to stored rows. Vital signs are read one by one against a
 * field table giving label, kind and bounds; read_form stops at the first refusal or returns the
 * full record, with the body mass index worked out, and vitals_row then decides whether that
 * record also deserves a measurement row. Separate tests cover the acts ticked and priced,
 * attachment naming, and the list line. Refusals are texts that open with the field's label, so
 * many checks look only at that beginning.
 */
#include "rules/consultation_rules.h"
#include "support/qt_print.h"

#include <QSet>

#include <gtest/gtest.h>

namespace cr = consultation_rules;

namespace {

// Looks a field up by key so that the tests use the same table as the form. The reference points
// into the list returned by vital_fields, which must therefore outlive this call.
const cr::VitalField& vital(const QString& key) {
    for (const auto& f : cr::vital_fields())
        if (f.key == key)
            return f;
    // A misspelt key fails loudly here instead of testing some other field.
    throw std::logic_error("no such vital sign");
}

TEST(ConsultationRules, VitalSignsAreReadAsNumbersOfTheirKind) {
    struct Case {
        const char* key;
        const char* text;
        db::Value value;
        bool refused;
    };
    // An empty field is no measurement: null and no error. Weight and temperature are reals
    // written with a point only; exponents, "nan" and commas are refused. The other signs here are
    // whole numbers, so even "98." is refused, and twenty nines, beyond 64 bits, are an error and
    // not a wrapped value.
    const Case cases[] = {
        {"weight", "70", db::Value(70.0), false},
        {"weight", " 70.5 ", db::Value(70.5), false},
        {"weight", ".5", db::Value(0.5), false},
        {"weight", "", db::Value(), false},
        {"weight", "   ", db::Value(), false},
        {"temperature", "37,5", db::Value(), true},
        {"temperature", "abc", db::Value(), true},
        {"temperature", "1e3", db::Value(), true},
        {"temperature", "nan", db::Value(), true},
        {"spo2", "98", db::Value(qint64{98}), false},
        {"spo2", "98.5", db::Value(), true},
        {"spo2", "98.", db::Value(), true},
        {"heart_rate", "-5", db::Value(), true},
        {"heart_rate", "+80", db::Value(qint64{80}), false},
        {"systolic_bp", "12 0", db::Value(), true},
        {"systolic_bp", "99999999999999999999", db::Value(), true},
    };
    for (const Case& c : cases) {
        const auto& f = vital(QString::fromLatin1(c.key));
        const cr::VitalReading r = cr::read_vital(f, QString::fromLatin1(c.text));
        SCOPED_TRACE(std::string(c.key) + " '" + c.text + "'");
        // Error and value are checked together, since a refused reading must also leave the value
        // null.
        EXPECT_EQ(!r.error.isEmpty(), c.refused);
        EXPECT_EQ(r.value, c.value);
        if (c.refused)
            EXPECT_TRUE(r.error.startsWith(f.label)) << r.error.toStdString();
    }
}

// A measurement cannot be zero or below, nor beyond plain physical bounds;
// both bounds are values a measurement can take.
TEST(ConsultationRules, VitalSignsOutsideTheirBoundsAreRefusedNamingTheField) {
    struct Case {
        const char* key;
        const char* low_refused;
        const char* lowest;
        const char* highest;
        const char* high_refused;
    };
    // Each row holds the last refused and first accepted value at both ends, so a bound shifted by
    // one step fails.
    const Case cases[] = {
        {"weight", "0.1", "0.2", "500", "500.5"},  {"height", "19.9", "20", "280", "281"},
        {"systolic_bp", "39", "40", "300", "301"}, {"diastolic_bp", "19", "20", "200", "201"},
        {"heart_rate", "19", "20", "300", "301"},  {"temperature", "29.9", "30", "45", "45.1"},
        {"spo2", "49", "50", "100", "101"},        {"blood_glucose", "0", "0.1", "1500", "1501"},
    };
    for (const Case& c : cases) {
        const auto& f = vital(QString::fromLatin1(c.key));
        SCOPED_TRACE(c.key);
        for (const char* good : {c.lowest, c.highest})
            EXPECT_EQ(cr::read_vital(f, QString::fromLatin1(good)).error, "") << good;
        // Zero and -5 are tried on every field because each lower bound lies above zero.
        for (const char* bad : {c.low_refused, c.high_refused, "0", "-5"}) {
            const cr::VitalReading r = cr::read_vital(f, QString::fromLatin1(bad));
            EXPECT_TRUE(r.value.is_null()) << bad;
            // The limits are compared as text, so they must print as short as in the table: "500",
            // not "500.0". Passing all strings to one arg call fills the places in a single pass,
            // so typed text cannot be taken for a placeholder.
            EXPECT_EQ(r.error, QStringLiteral("%1 : \"%2\" n'est pas une valeur possible (de %3 a %4).")
                                   .arg(f.label, QString::fromLatin1(bad), QString::fromLatin1(c.lowest),
                                        QString::fromLatin1(c.highest)));
        }
    }
    // The loop above borrows the label from the table; these two spell the whole message out,
    // label included.
    EXPECT_EQ(cr::read_vital(vital("temperature"), "50").error,
              "Temp. : \"50\" n'est pas une valeur possible (de 30 a 45).");
    EXPECT_EQ(cr::read_vital(vital("heart_rate"), "-5").error,
              "FC : \"-5\" n'est pas une valeur possible (de 20 a 300).");
}

TEST(ConsultationRules, ADiastolicPressureMustStayBelowTheSystolicOne) {
    cr::FormInput in{7, "2026-06-10", {{"systolic_bp", "120"}, {"diastolic_bp", "80"}}};
    EXPECT_EQ(cr::read_form(in).error, "");
    // Equal pressures are refused as well as a higher diastolic one. Both values lie within their
    // own bounds, so the refusal can only come from comparing them.
    for (const char* dia : {"120", "130"}) {
        in.texts["diastolic_bp"] = dia;
        const cr::FormData out = cr::read_form(in);
        EXPECT_EQ(out.error, QStringLiteral("TA dia : la pression diastolique (%1) doit etre inferieure a la "
                                            "systolique (120).")
                                 .arg(dia));
        EXPECT_TRUE(out.record.empty());
    }
    // Either alone is no comparison.
    in.texts.erase("systolic_bp");
    // The diastolic field still holds 130 from the loop, which is accepted once there is no
    // systolic value beside it.
    EXPECT_EQ(cr::read_form(in).error, "");
}

TEST(ConsultationRules, BodyMassIndexText) {
    struct Case {
        const char* weight;
        const char* height;
        const char* shown;
    };
    // Height is in centimetres: 70 / 1.75² = 22.857, shown as 22.9. A missing, zero, negative or
    // unreadable part gives a dash, which also keeps a zero height out of the division.
    const Case cases[] = {
        {"70", "175", "IMC: 22.9"}, {"80", "200", "IMC: 20.0"}, {"70", "0", "IMC: -"},
        {"70", "", "IMC: -"},       {"", "175", "IMC: -"},      {"-70", "175", "IMC: -"},
        {"70", "abc", "IMC: -"},    {"70,5", "175", "IMC: -"},  {" 70 ", " 175 ", "IMC: 22.9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cr::bmi_text(c.weight, c.height), c.shown) << c.weight << " / " << c.height;

    EXPECT_EQ(cr::stored_bmi_text(db::Value(22.9)), "IMC: 22.9");
    // A stored zero is shown like a missing index, because no real measurement produces it.
    EXPECT_EQ(cr::stored_bmi_text(db::Value(0.0)), "IMC: -");
    EXPECT_EQ(cr::stored_bmi_text(db::Value()), "IMC: -");
    // Reals keep one decimal and whole numbers have none, matching the kind each sign is read as.
    EXPECT_EQ(cr::vital_text(db::Value(70.0)), "70.0");
    EXPECT_EQ(cr::vital_text(db::Value(qint64{120})), "120");
    EXPECT_EQ(cr::vital_text(db::Value()), "");
}

TEST(ConsultationRules, ReadingTheFormRefusesFirstFailureAndNormalisesTheRest) {
    cr::FormInput in;
    in.date_text = "2026-06-10";
    // The date is valid here, so the missing patient alone causes the refusal.
    EXPECT_EQ(cr::read_form(in).error, cr::MSG_PATIENT_REQUIRED);

    in.patient_id = 7;
    // Dots are not an accepted separator, and 31 February has a valid form but is no real date.
    for (const char* bad : {"", "10.06.2026", "31/02/2026", "demain"}) {
        in.date_text = bad;
        const auto out = cr::read_form(in);
        EXPECT_TRUE(out.error.startsWith("Date")) << bad;
        EXPECT_TRUE(out.record.empty());
    }
    // All three forms are stored as the same ISO text, with single-digit months padded; day comes
    // first unless the year does.
    for (const char* good : {"10/06/2026", "10-6-2026", " 2026-06-10 "}) {
        in.date_text = good;
        EXPECT_EQ(cr::read_form(in).record.text(u"consultation_date"), "2026-06-10") << good;
    }

    in.texts = {{"reason", "  toux  "},
                {"weight", "70"},
                {"height", "175"},
                {"spo2", "98.5"},
                {"temperature", "37,5"}};
    // Temp. stands before SpO2% in the grid: its refusal is the one shown.
    EXPECT_TRUE(cr::read_form(in).error.startsWith("Temp."));
    // Correcting one field reveals the next refusal, which shows that reading stops at the first
    // and does not collect them.
    in.texts["temperature"] = "37.5";
    EXPECT_TRUE(cr::read_form(in).error.startsWith("SpO2%"));
    in.texts["spo2"] = "98";

    const db::Record r = cr::read_form(in).record;
    // Every field is present in a fixed order even when nothing was typed, so an update overwrites
    // old values with null or empty ones. The derived bmi comes last.
    EXPECT_EQ(r.keys(), (QStringList{"patient_id", "consultation_date", "reason", "symptoms", "weight",
                                     "height", "systolic_bp", "diastolic_bp", "heart_rate", "temperature",
                                     "spo2", "blood_glucose", "clinical_exam", "diagnosis", "diagnosis_code",
                                     "treatment", "notes", "follow_up", "bmi"}));
    EXPECT_EQ(r.text(u"reason"), "toux");
    EXPECT_EQ(r[u"spo2"], db::Value(qint64{98}));
    // The index is stored already rounded to one decimal, not as 22.857.
    EXPECT_EQ(r[u"bmi"], db::Value(22.9));
    EXPECT_TRUE(r[u"systolic_bp"].is_null());

    // Clearing the height leaves bmi NULL, so an update clears it too.
    in.texts["height"] = "";
    const db::Record cleared = cr::read_form(in).record;
    EXPECT_TRUE(cleared.contains(u"bmi"));
    EXPECT_TRUE(cleared[u"bmi"].is_null());
}

TEST(ConsultationRules, VitalsRowOnlyWithWeightPressureOrTemperature) {
    // Records are made by read_form, so vitals_row sees what a save would give it. The values must
    // stay within bounds: a refused form returns an empty record, and a check for "no row" could
    // then pass without testing the rule.
    const auto record = [](std::initializer_list<db::Record::Field> vitals) {
        cr::FormInput in{7, "2026-06-10", {}};
        for (const auto& [k, v] : vitals)
            in.texts[k] = v.to_text();
        return cr::read_form(in).record;
    };
    // A heart rate alone is valid in the form but does not justify a measurement row.
    EXPECT_FALSE(cr::vitals_row(record({{"heart_rate", "80"}})));
    // A stored zero (the form refuses one) writes no row either.
    EXPECT_FALSE(cr::vitals_row({{"patient_id", 7},
                                 {"consultation_date", "2026-06-10"},
                                 {"weight", 0.0},
                                 {"systolic_bp", nullptr},
                                 {"temperature", nullptr},
                                 {"spo2", 97}}));
    // Each of the three is tried alone, so one is enough and none depends on another.
    for (const auto& [key, value] :
         {std::pair("weight", "12"), std::pair("systolic_bp", "120"), std::pair("temperature", "37")})
        EXPECT_TRUE(cr::vitals_row(record({{key, value}}))) << key;

    const auto row = cr::vitals_row(record({{"weight", "70"}, {"height", "175"}, {"heart_rate", "80"}}));
    ASSERT_TRUE(row);
    // The row holds only the signs that were given, unlike the consultation record with its nulls,
    // and the date moves to measurement_date.
    EXPECT_EQ(row->keys(),
              (QStringList{"patient_id", "measurement_date", "weight", "height", "bmi", "heart_rate"}));
    EXPECT_EQ(row->text(u"measurement_date"), "2026-06-10");
}

TEST(ConsultationRules, ActsTickTheStoredOnesOrCodeCAndPriceAtTheDefault) {
    const db::Records active = {
        {{"id", 1}, {"name", "Consultation"}, {"code", "C"}, {"default_price", 1500.0}},
        {{"id", 2}, {"name", "ECG"}, {"code", "ECG"}, {"default_price", 2000.0}},
        {{"id", 3}, {"name", "Pansement"}, {"code", ""}, {"default_price", db::Value()}},
    };
    // No list at all means a new consultation, where the act with code "C" is ticked in advance.
    const auto fresh = cr::act_choices(active, std::nullopt);
    ASSERT_EQ(fresh.size(), 3u);
    EXPECT_TRUE(fresh[0].ticked);
    EXPECT_FALSE(fresh[1].ticked);

    // Act 9 is stored but no longer active: no choice, and no pair at the save.
    const db::Records stored = {{{"act_id", 2}, {"price", 1000.0}}, {{"act_id", 9}, {"price", 50.0}}};
    auto choices = cr::act_choices(active, stored);
    EXPECT_FALSE(choices[0].ticked);
    EXPECT_TRUE(choices[1].ticked);
    // Stands for the user ticking the act that has no default price.
    choices[2].ticked = true;
    // Prices come from the active act, not from the earlier save: act 2 goes in at 2000, not its
    // stored 1000, and a null default counts as 0.
    EXPECT_EQ(cr::ticked_act_prices(choices), (db::ActPrices{{2, 2000.0}, {3, 0.0}}));
    // An empty list differs from none: the consultation was saved without acts, so "C" must not be
    // ticked again.
    EXPECT_TRUE(cr::ticked_act_prices(cr::act_choices(active, db::Records{})).empty());

    // A default price written by another program is stored to the centime.
    const auto odd =
        cr::act_choices({{{"id", 4}, {"code", "C"}, {"default_price", 1500.1 + 0.004999}}}, std::nullopt);
    // 1500.104999 is rounded to 1500.10; without rounding the extra digits would end up in the
    // stored price.
    EXPECT_EQ(cr::ticked_act_prices(odd), (db::ActPrices{{4, 1500.1}}));
}

TEST(ConsultationRules, AttachmentNamesTypesAndRows) {
    struct Case {
        const char* name;
        const char* type;
    };
    // The type runs from the last dot, dot included and case kept. Leading dots belong to the
    // name, so ".bashrc" and "..x" have none.
    const Case types[] = {{"bilan.pdf", ".pdf"}, {"RADIO.JPG", ".JPG"}, {"a.tar.gz", ".gz"},
                          {"notes", ""},         {".bashrc", ""},       {"..x", ""}};
    for (const Case& c : types)
        EXPECT_EQ(cr::file_type_of(c.name), c.type) << c.name;

    QSet<QString> folder;
    // The folder is captured by reference, so the assignment below changes what later calls find
    // taken.
    const auto taken = [&](const QString& n) { return folder.contains(n); };
    EXPECT_EQ(cr::free_file_name("bilan.pdf", taken), "bilan.pdf");
    folder = {"bilan.pdf", "bilan (1).pdf", "notes", "100%1.pdf"};
    // The number goes before the extension and rises until the name is free; "(1)" exists, so
    // "(2)" is used.
    EXPECT_EQ(cr::free_file_name("bilan.pdf", taken), "bilan (2).pdf");
    EXPECT_EQ(cr::free_file_name("notes", taken), "notes (1)");
    // A name may itself contain "%1", so it must not be used as a pattern into which the number is
    // filled.
    EXPECT_EQ(cr::free_file_name("100%1.pdf", taken), "100%1 (1).pdf");

    // The typed text is trimmed and written to both description and label, while the file name
    // shown stays the original and not the numbered one on disk.
    const db::Record row = cr::attachment_row(4, "Bilan.PDF", "/home/a/4/Bilan (1).PDF", "  sang ");
    EXPECT_EQ(row, (db::Record{{"patient_id", 4},
                               {"file_name", "Bilan.PDF"},
                               {"file_path", "/home/a/4/Bilan (1).PDF"},
                               {"file_type", ".PDF"},
                               {"description", "sang"},
                               {"label", "sang"}}));
    EXPECT_EQ(cr::attachment_caption(row), "[sang]");
    // The description stands in when the label is empty; with neither, the caption is empty and
    // has no brackets.
    EXPECT_EQ(cr::attachment_caption({{"label", ""}, {"description", "ancien"}}), "[ancien]");
    EXPECT_EQ(cr::attachment_caption({{"label", ""}}), "");
}

TEST(ConsultationRules, ListRowCutsLongTexts) {
    const QString longer(45, u'a');
    const db::Record c{{"id", 12},
                       {"consultation_date", "2026-06-10"},
                       {"patient_name", "Jean Dupont"},
                       {"reason", longer},
                       {"diagnosis", "grippe"}};
    // Long texts stop at 40 characters with no dots added, so 45 letters become 40. The id turns
    // into text and the ISO date is shown day first.
    EXPECT_EQ(cr::list_row(c), (QStringList{"12", "10/06/2026", "Jean Dupont", QString(40, u'a'), "grippe"}));
}

} // namespace
