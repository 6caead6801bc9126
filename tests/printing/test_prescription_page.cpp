/*
 * Checks the HTML text that build_prescription_page makes from a patient, a header, medication
 * lines, settings, an optional stationery image and a given day. Most tests take the settings from
 * seeded(), change a few keys, build through page(), and read the result back with placed_fields()
 * for the patient fields and rule() for the style sheet. Both helpers match the markup literally,
 * so a change in spacing, line starts or the order of declarations can fail tests although a
 * browser would draw the same page. The day is passed in as kToday instead of being read from the
 * clock, which keeps the ages and the pages repeatable.
 */
#include "printing/prescription_page.h"
#include "support/pdf_render.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include "support/qt_print.h"

#include <map>

using namespace printing;

namespace {

// Positions are JSON text keyed by field, as the setting holds them. With no stationery image the
// numbers come out unchanged as CSS pixels: date ends up at left 400px and top 80px.
const QString kSeededFields =
    QStringLiteral(R"({"date":{"x":400,"y":80},"nom":{"x":150,"y":120},"prenom":{"x":400,"y":120},)"
                   R"("age":{"x":150,"y":155},"sexe":{"x":300,"y":155},"adresse":{"x":150,"y":190}})");

// Several values change on their way to the page: the last name goes to capitals, the birth date
// becomes an age (42 on kToday), and the wilaya loses its number, so "31 - Oran" prints as "Oran".
db::Record patient() {
    return {{"id", 7},
            {"last_name", "Duvizu"},
            {"first_name", "Amel"},
            {"birth_date", "1984-03-02"},
            {"gender", "Feminin"},
            {"address", "12 rue des Oliviers"},
            {"city", "Bir El Djir"},
            {"wilaya", "31 - Oran"}};
}

// An ISO date here prints as 10/06/2026. It is the same day as kToday, so a test that must tell
// the header's date from the day of printing has to pass another day to the builder.
db::Record header() {
    return {{"prescription_date", "2026-06-10"}};
}

// The day the pages are printed.
const QDate kToday(2026, 6, 10);

// Arguments left out become empty strings under keys that are still present, so line("Spasfon")
// stands for a medication whose other boxes were left blank.
db::Record line(const QString& name, const QString& dosage = {}, const QString& form = {},
                const QString& quantity = {}, const QString& frequency = {}, const QString& duration = {},
                const QString& instructions = {}) {
    return {{"medication_name", name},     {"dosage", dosage},       {"form", form},
            {"quantity", quantity},        {"frequency", frequency}, {"duration", duration},
            {"instructions", instructions}};
}

// A placed field as the page writes it: its declarations and its text.
struct PlacedField {
    // Names and values are trimmed, and a property declared twice keeps its last value, as in CSS.
    // Tests read a required property with at(), which throws when it is missing, and check for
    // absence with count().
    std::map<QString, QString> style;
    QString text;
};

// Returns the fields in page order, which lets tests compare them by index. The medication block
// is not among them: its divs carry a class, or a style that does not begin with
// position:absolute.
std::vector<PlacedField> placed_fields(const QString& page) {
    // The text part stops at the first "<", so a div that holds another element does not match at
    // all. An unescaped tag in a field therefore shows up as a missing field.
    static const QRegularExpression div(
        QStringLiteral("<div style=\"(position:absolute;[^\"]*)\">([^<]*)</div>"));
    std::vector<PlacedField> out;
    // The iterator advances in it.next(), which is why the loop header has no step of its own.
    for (auto it = div.globalMatch(page); it.hasNext();) {
        const auto m = it.next();
        PlacedField field;
        for (const QString& decl : m.captured(1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // Only the first colon separates name from value, so a value with colons of its own
            // stays whole.
            const qsizetype colon = decl.indexOf(QLatin1Char(':'));
            field.style[decl.left(colon).trimmed()] = decl.mid(colon + 1).trimmed();
        }
        // The text is kept as written in the HTML, with entities such as &lt; not turned back into
        // characters.
        field.text = m.captured(2);
        out.push_back(field);
    }
    return out;
}

// The style element's rule for selector, its declarations as written.
QString rule(const QString& page, const QString& selector) {
    // The selector must open a line. That is what separates the real body rule from the one inside
    // "@media print { body { margin: 0; } }", which has other text before it on its line.
    const qsizetype start = page.indexOf(QStringLiteral("\n") + selector + QStringLiteral(" {"));
    // A missing rule gives an empty string, so a contains() check on it fails instead of reading
    // some other rule.
    if (start < 0)
        return QString();
    // The declarations run from the first "{" to the next "}", with both braces left out of the
    // result. A value containing "}" would cut them short.
    const qsizetype open = page.indexOf(QLatin1Char('{'), start);
    return page.mid(open + 1, page.indexOf(QLatin1Char('}'), open) - open - 1).trimmed();
}

// Holds no state: both helpers are const and return new values, so a test can change its settings
// without touching another test.
class PrescriptionPage : public ::testing::Test {
protected:
    // Every value is text, numbers included, and the builder has to parse them. An empty options
    // object leaves the fields at their defaults, which means bold names, and the empty template
    // path with preprinted "0" means a plain sheet without background.
    Settings seeded() const {
        return {{"prescription_fields", kSeededFields},   {"prescription_field_options", "{}"},
                {"prescription_font_size", "11"},         {"prescription_start_y", "250"},
                {"prescription_preprinted", "0"},         {"prescription_paper_size", "A4"},
                {"prescription_orientation", "portrait"}, {"prescription_font_family", "Arial"},
                {"prescription_font_color", "Noir"},      {"prescription_line_spacing", "5"},
                {"prescription_margin_x", "60"},          {"prescription_template_path", ""}};
    }
    // The defaults give a one-medication page without stationery, so a test names only the inputs
    // it is about. The header and kToday are fixed; a test that varies either one calls
    // build_prescription_page itself.
    QString page(const Settings& settings, const db::Record& p = patient(),
                 const db::Records& lines = {line("Doliprane", "1 g")},
                 const Stationery& stationery = std::nullopt) const {
        return build_prescription_page(p, header(), lines, settings, stationery, kToday);
    }
};

// Calls prescription_field_text directly, without building a page, so the exact text can be
// checked before any escaping, including the empty texts that would leave no div to look at.
TEST_F(PrescriptionPage, FieldTexts) {
    struct Case {
        const char* key;
        db::Record patient;
        QString text;
    };
    // Address, city and wilaya are joined with one blank each and the result is trimmed at its
    // ends only. An empty city in the middle thus leaves two blanks ("Cite 5 juillet  Oran"),
    // while an empty address and city before "16 - Alger" leave just "Alger". A wilaya without a
    // number prints whole, even if it repeats the city. A birth date that is empty or unreadable
    // gives an empty age, not an error.
    const std::vector<Case> cases = {
        {"date", patient(), "10/06/2026"},
        {"nom", patient(), "DUVIZU"},
        {"prenom", patient(), "Amel"},
        {"age", patient(), "42 ans"},
        {"age", {{"birth_date", ""}}, ""},
        {"age", {{"birth_date", "inconnue"}}, ""},
        {"sexe", patient(), "Feminin"},
        {"adresse", patient(), "12 rue des Oliviers Bir El Djir Oran"},
        {"adresse",
         {{"address", "Cite 5 juillet"}, {"city", ""}, {"wilaya", "31 - Oran"}},
         "Cite 5 juillet  Oran"},
        {"adresse", {{"address", ""}, {"city", ""}, {"wilaya", "16 - Alger"}}, "Alger"},
        {"adresse", {{"address", ""}, {"city", "Tipaza"}, {"wilaya", "Tipaza"}}, "Tipaza Tipaza"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(prescription_field_text(c.key, c.patient, header(), kToday), c.text) << c.key;
    // A prescription date that cannot be read as a date is printed as it was typed.
    EXPECT_EQ(prescription_field_text("date", patient(), {{"prescription_date", "demain"}}, kToday),
              "demain");
}

TEST_F(PrescriptionPage, TheSameInputsGiveTheSamePageAndTheAgeFollowsTheDateGiven) {
    Settings settings = seeded();
    // The path and the image bytes go together: the builder is handed the bytes, and the path's
    // extension gives the type named in the data URL.
    settings["prescription_template_path"] = "/modeles/modele.png";
    const Stationery scan = pdf::blank_png(2480, 3508);
    const db::Records lines = {line("Doliprane", "1 g", "", "2 boites", "3 fois par jour")};
    // Only the day varies between calls, so a difference between two pages can come from nothing
    // else.
    const auto build = [&](const QDate& today) {
        return build_prescription_page(patient(), header(), lines, settings, scan, today);
    };
    const QString first = build(kToday);
    EXPECT_EQ(build(kToday), first);
    // Makes sure the image really is embedded, so that the comparison of the two pages above
    // covers it too.
    EXPECT_TRUE(first.contains("data:image/png;base64,"));

    // Born on 2 March 1984: 41 on the eve of the birthday, 42 on the day,
    // whatever the clock says; the header gives the printed date.
    const auto age = [](const QString& page) {
        // Finds the age by its " ans" ending rather than by position; a page without one gives an
        // empty string, which fails the comparison with a readable message.
        for (const PlacedField& f : placed_fields(page))
            if (f.text.endsWith(" ans"))
                return f.text;
        return QString();
    };
    // 2025 - 1984 is 41, less one because 2 March has not come yet: 40.
    EXPECT_EQ(age(build(QDate(2025, 3, 1))), "40 ans");
    EXPECT_EQ(age(build(QDate(2026, 3, 1))), "41 ans");
    EXPECT_EQ(age(build(QDate(2026, 3, 2))), "42 ans");
    const QString eve = build(QDate(2026, 3, 1));
    // The page was built for 1 March 2026 and still shows 10 June, because the printed date is
    // taken from the header and not from the day given.
    EXPECT_TRUE(eve.contains(">10/06/2026</div>"));
    QString same_but_age = eve;
    // The angle brackets tie the replacement to a complete element text, so the same characters
    // elsewhere, for instance in the style sheet, would not be changed and would not hide a
    // difference.
    same_but_age.replace(QStringLiteral(">41 ans<"), QStringLiteral(">42 ans<"));
    EXPECT_EQ(same_but_age, first); // nothing else on the page depends on the day
}

TEST_F(PrescriptionPage, SeededLayoutPlacesTheSixFieldsInOrder) {
    const auto fields = placed_fields(page(seeded()));
    // Stops the test here on a wrong count, since the loop below indexes fields by the expected
    // list.
    ASSERT_EQ(fields.size(), 6u);
    const std::vector<std::tuple<QString, QString, QString>> expected = {
        {"10/06/2026", "400px", "80px"}, {"DUVIZU", "150px", "120px"},
        {"Amel", "400px", "120px"},      {"42 ans", "150px", "155px"},
        {"Feminin", "300px", "155px"},   {"12 rue des Oliviers Bir El Djir Oran", "150px", "190px"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [text, left, top] = expected[i];
        EXPECT_EQ(fields[i].text, text);
        EXPECT_EQ(fields[i].style.at("left"), left) << text.toStdString();
        EXPECT_EQ(fields[i].style.at("top"), top) << text.toStdString();
        // The size comes from prescription_font_size, as the options give none for these fields.
        EXPECT_EQ(fields[i].style.at("font-size"), "11px");
        // "{}" options: the defaults the settings form shows, the names in bold.
        const bool name = text == "DUVIZU" || text == "Amel";
        // A field that is not bold has no font-weight declaration at all, rather than one saying
        // "normal".
        EXPECT_EQ(fields[i].style.count("font-weight"), name ? 1u : 0u) << text.toStdString();
        if (name) {
            EXPECT_EQ(fields[i].style.at("font-weight"), "bold");
        }
        EXPECT_EQ(fields[i].style.at("color"), "#000000");
    }
}

// A field is placed when it has an entry, is active, has a text and does not stand at 0, 0. A
// missing coordinate counts as 0, so {"y":120} alone is placed at the left edge while {} is not
// placed. Unreadable positions place no field and unreadable options fall back to the defaults; in
// neither case does the page fail.
TEST_F(PrescriptionPage, FieldsHiddenOrPlaced) {
    struct Case {
        const char* what;
        QString fields;
        QString options;
        db::Record patient;
        std::vector<QString> texts; // placed, in order
    };
    // Emptying the birth date empties the age, and the "empty text" case then expects the other
    // five fields with no div left for the age.
    db::Record no_birth = patient();
    no_birth.set("birth_date", "");
    const std::vector<Case> cases = {
        {"inactive",
         R"({"nom":{"x":150,"y":120},"sexe":{"x":300,"y":155}})",
         R"({"sexe":{"active":0}})",
         patient(),
         {"DUVIZU"}},
        {"at 0, 0", R"({"nom":{"x":0,"y":0},"prenom":{"x":400,"y":120}})", "{}", patient(), {"Amel"}},
        {"missing coordinates", R"({"nom":{},"prenom":{"y":120}})", "{}", patient(), {"Amel"}},
        {"left edge", R"({"nom":{"x":0,"y":120}})", "{}", patient(), {"DUVIZU"}},
        {"no entry", R"({"date":{"x":400,"y":80}})", "{}", patient(), {"10/06/2026"}},
        {"empty text",
         kSeededFields,
         "{}",
         no_birth,
         {"10/06/2026", "DUVIZU", "Amel", "Feminin", "12 rue des Oliviers Bir El Djir Oran"}},
        {"positions not JSON", "{date: 400", "{}", patient(), {}},
        {"positions not an object", "[1, 2]", "{}", patient(), {}},
        {"options not JSON", R"({"nom":{"x":150,"y":120}})", "not json", patient(), {"DUVIZU"}},
    };
    for (const Case& c : cases) {
        Settings settings = seeded();
        settings["prescription_fields"] = c.fields;
        settings["prescription_field_options"] = c.options;
        const QString html = page(settings, c.patient);
        const auto fields = placed_fields(html);
        // Only the texts are compared, so an unexpected field fails a case just as a missing one
        // does.
        std::vector<QString> texts;
        for (const PlacedField& f : fields)
            texts.push_back(f.text);
        EXPECT_EQ(texts, c.texts) << c.what;
        EXPECT_TRUE(html.contains("1. Doliprane 1 g")) << c.what; // the medications always print
    }
}

// A zero coordinate is a real position as long as the other one is not zero, and it is written
// with its unit like the rest.
TEST_F(PrescriptionPage, LeftEdgeFieldStandsAtZero) {
    Settings settings = seeded();
    settings["prescription_fields"] = R"({"nom":{"x":0,"y":120}})";
    const auto fields = placed_fields(page(settings));
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].style.at("left"), "0px");
    EXPECT_EQ(fields[0].style.at("top"), "120px");
}

// Options win over the defaults: "bold": 0 removes the bold that a first name has by default. A
// size of 0 means no size of its own, so prenom takes the page's 12 pixels, as does sexe, which
// has no options entry.
TEST_F(PrescriptionPage, BoldAndSizedFields) {
    Settings settings = seeded();
    settings["prescription_fields"] =
        R"({"nom": {"x": 150, "y": 120}, "prenom": {"x": 400, "y": 120}, "sexe": {"x": 300, "y": 155}})";
    settings["prescription_field_options"] =
        R"({"nom": {"active": 1, "bold": 1, "size": 14}, "prenom": {"active": 1, "bold": 0, "size": 0}})";
    settings["prescription_font_size"] = "12";
    const auto fields = placed_fields(page(settings));
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].style.at("font-size"), "14px");
    EXPECT_EQ(fields[0].style.at("font-weight"), "bold");
    EXPECT_EQ(fields[1].style.at("font-size"), "12px");
    EXPECT_EQ(fields[1].style.count("font-weight"), 0u);
    EXPECT_EQ(fields[2].style.at("font-size"), "12px");
    EXPECT_EQ(fields[2].style.count("font-weight"), 0u);
}

TEST_F(PrescriptionPage, MedicationBlock) {
    // One line without form or duration, one with a line break in its instructions, and one with a
    // name alone. An empty part leaves out its whole div, label included, and an empty dosage or
    // form leaves no stray blank or brackets in the name.
    const db::Records lines = {
        line("Doliprane", "1 g", "", "2 boites", "3 fois par jour"),
        line("Amoxicilline", "1 g", "Gelule", "", "2 fois par jour", "7 jours", "Au milieu du repas\napres"),
        line("Spasfon"),
    };
    const QString html = page(seeded(), patient(), lines);
    // Cuts the page from the block's opening tag, so the comparison below pins the order of the
    // parts, the numbering from 1 and the 4-pixel spacer, which also follows the last medication.
    const QString block = html.mid(html.indexOf("<div class=\"medications\">"));
    EXPECT_TRUE(
        block.startsWith("<div class=\"medications\">\n"
                         "<div class=\"med-name\"><strong>1. Doliprane 1 g</strong></div>\n"
                         "<div class=\"med-detail\">Posologie: 3 fois par jour</div>\n"
                         "<div class=\"med-detail\">Cond: 2 boites</div>\n"
                         "<div style=\"height:4px\"></div>\n"
                         "<div class=\"med-name\"><strong>2. Amoxicilline 1 g (Gelule)</strong></div>\n"
                         "<div class=\"med-detail\">Posologie: 2 fois par jour</div>\n"
                         "<div class=\"med-detail\">Duree: 7 jours</div>\n"
                         "<div class=\"med-detail\">Au milieu du repas\napres</div>\n"
                         "<div style=\"height:4px\"></div>\n"
                         "<div class=\"med-name\"><strong>3. Spasfon</strong></div>\n"
                         "<div style=\"height:4px\"></div>\n"
                         "</div>\n"))
        << block.toStdString();
    // Fields first, then the block.
    EXPECT_LT(html.indexOf("DUVIZU"), html.indexOf("<div class=\"medications\">"));
}

// Line heights are the text size plus the line spacing, and details are one pixel smaller than
// names. With size 11 and spacing 5, names get 11 + 5 = 16 and details 10 + 5 = 15. With size 14
// and spacing 2 the sums are again 14 + 2 = 16 and 13 + 2 = 15, so there the font sizes are what
// show the change.
TEST_F(PrescriptionPage, StyleFromTheSettings) {
    struct Case {
        const char* what;
        Settings changes;
        QString body_has, medications, med_name, med_detail;
    };
    // Empty values and absent keys both give the seeded numbers, so the builder's own defaults
    // have to stay equal to those in seeded(). A colour is looked up by its French name, and a
    // name that is not known prints in black. The margin may have decimals (45.5) and is used on
    // both sides.
    const std::vector<Case> cases = {
        {"seeded",
         {},
         "font-family: 'Arial', Arial, sans-serif; font-size: 11px; color: #000000;",
         "position: absolute; left: 60px; top: 250px; right: 60px;",
         "margin-bottom: 2px; line-height: 16px;",
         "margin-left: 20px; font-size: 10px; color: #000000; line-height: 15px;"},
        {"empty size and top",
         {{"prescription_font_size", ""}, {"prescription_start_y", ""}},
         "font-size: 11px;",
         "position: absolute; left: 60px; top: 250px; right: 60px;",
         "margin-bottom: 2px; line-height: 16px;",
         "margin-left: 20px; font-size: 10px; color: #000000; line-height: 15px;"},
        {"keys absent",
         {{"__absent__", ""}},
         "font-size: 11px;",
         "left: 60px; top: 250px; right: 60px;",
         "line-height: 16px;",
         "line-height: 15px;"},
        {"grey, 14 px, spacing 2, Times",
         {{"prescription_font_color", "Gris"},
          {"prescription_font_size", "14"},
          {"prescription_line_spacing", "2"},
          {"prescription_font_family", "Times New Roman"},
          {"prescription_margin_x", "45.5"},
          {"prescription_start_y", "300"}},
         "font-family: 'Times New Roman', Arial, sans-serif; font-size: 14px; color: #333333;",
         "position: absolute; left: 45.5px; top: 300px; right: 45.5px;",
         "margin-bottom: 2px; line-height: 16px;",
         "margin-left: 20px; font-size: 13px; color: #333333; line-height: 15px;"},
        {"blue",
         {{"prescription_font_color", "Bleu"}},
         "color: #00008B;",
         "top: 250px;",
         "line-height: 16px;",
         "color: #00008B;"},
        {"unknown colour",
         {{"prescription_font_color", "Rouge"}},
         "color: #000000;",
         "top: 250px;",
         "line-height: 16px;",
         "color: #000000;"},
    };
    for (const Case& c : cases) {
        Settings settings = seeded();
        // "__absent__" is a marker, not a setting: it empties the whole map, and the loop below
        // skips it so that it never reaches the builder.
        if (c.changes.contains("__absent__"))
            settings.clear();
        for (auto it = c.changes.begin(); it != c.changes.end(); ++it)
            if (it.key() != "__absent__")
                settings[it.key()] = it.value();
        const QString html = page(settings);
        EXPECT_TRUE(rule(html, "body").contains(c.body_has))
            << c.what << ": " << rule(html, "body").toStdString();
        EXPECT_TRUE(rule(html, ".medications").contains(c.medications)) << c.what;
        EXPECT_TRUE(rule(html, ".med-name").contains(c.med_name)) << c.what;
        EXPECT_TRUE(rule(html, ".med-detail").contains(c.med_detail)) << c.what;
        // The relative position makes the body the box that the absolute fields are measured from,
        // so these declarations must be there whatever the settings are.
        EXPECT_TRUE(rule(html, "body").contains("position: relative; width: 100%; min-height: 100vh;"))
            << c.what;
    }
}

// Orientation is accepted in French and in either case seen here, and comes out as the CSS word.
// An empty orientation means portrait and an empty paper size means A4.
TEST_F(PrescriptionPage, PaperAndOrientation) {
    const std::vector<std::tuple<QString, QString, QString>> cases = {
        {"A5", "Paysage", "size: A5 landscape;"}, {"A4", "portrait", "size: A4 portrait;"},
        {"A4", "Portrait", "size: A4 portrait;"}, {"A5", "", "size: A5 portrait;"},
        {"", "paysage", "size: A4 landscape;"},
    };
    for (const auto& [paper, orientation, size] : cases) {
        Settings settings = seeded();
        settings["prescription_paper_size"] = paper;
        settings["prescription_orientation"] = orientation;
        const QString html = page(settings);
        // mid(6) drops the leading "size: ", which is then written again as part of the full @page
        // rule, so the zero margin is checked along with the size.
        EXPECT_TRUE(html.contains("@page { size: " + size.mid(6) + " margin: 0; }")) << size.toStdString();
        EXPECT_TRUE(html.contains("@media print { body { margin: 0; } }"));
        EXPECT_EQ(html.count("<title>Ordonnance</title>"), 1);
        // The page opens the print dialog itself once it has loaded.
        EXPECT_TRUE(html.contains("<body onload=\"window.print()\">"));
    }
}

// The background needs an image and paper that is not preprinted. On preprinted paper the image is
// still asked for, yet must not be drawn, because the sheet already carries it.
TEST_F(PrescriptionPage, Background) {
    struct Case {
        const char* what;
        QString path;
        QString preprinted;
        Stationery image; // as the writing path read it
        QString data_url; // empty: no background
    };
    // These bytes are no picture, and they are embedded all the same: the builder does not need to
    // read the image's size to show it. The type follows the path's extension whatever its case,
    // so the same bytes become image/jpeg under ".JPG".
    const QByteArray scan("scan");
    const QString base64 = QString::fromLatin1(scan.toBase64());
    const std::vector<Case> cases = {
        {"png", "/modeles/modele.png", "0", scan, "data:image/png;base64," + base64},
        {"JPG", "/modeles/modele.JPG", "0", scan, "data:image/jpeg;base64," + base64},
        {"preprinted", "/modeles/pre.png", "1", scan, ""},
        {"missing file", "/modeles/absent.png", "0", std::nullopt, ""},
        {"no path", "", "0", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        Settings settings = seeded();
        settings["prescription_template_path"] = c.path;
        settings["prescription_preprinted"] = c.preprinted;
        // The page needs the image also on preprinted paper: its fields stand on its pixels.
        EXPECT_EQ(prescription_stationery_path(settings), c.path) << c.what;
        const QString body = rule(page(settings, patient(), {line("Doliprane", "1 g")}, c.image), "body");
        if (c.data_url.isEmpty()) {
            EXPECT_FALSE(body.contains("background")) << c.what;
        } else {
            // The background declarations close the body rule, after the ones that are always
            // there. Stretching to 100% both ways is what lets a position on the image be turned
            // into one on the page by a separate factor for each direction.
            EXPECT_TRUE(body.endsWith("min-height: 100vh; background-image: url('" + c.data_url +
                                      "'); background-size: 100% 100%; background-repeat: no-repeat;"))
                << c.what << ": " << body.toStdString();
        }
    }
}

// Each position is multiplied by page size over image size, separately across and down, and
// rounded to whole pixels. A4 at 96 pixels to the inch is about 794 by 1123.
TEST_F(PrescriptionPage, PositionsScaleWithTheStationeryStretchedOverThePage) {
    struct Case {
        const char* what;
        QString path;
        Stationery image;
        QString preprinted, paper, orientation;
        QString left, top, medications_top;
    };
    // The field is clicked at (1181, 354) of the image, the block at 1000.
    const std::vector<Case> cases = {
        {"no stationery", "", std::nullopt, "0", "A4", "portrait", "1181px", "354px", "1000px"},
        {"A4 at 96 dpi", "a4_96.png", pdf::blank_png(794, 1123), "0", "A4", "portrait", "1181px", "354px",
         "1000px"},
        {"A4 at 300 dpi", "a4_300.png", pdf::blank_png(2480, 3508), "0", "A4", "portrait", "378px", "113px",
         "320px"},
        {"preprinted, clicked on a 300 dpi scan", "pre_300.png", pdf::blank_png(2480, 3508), "1", "A4",
         "portrait", "378px", "113px", "320px"},
        {"A5 landscape at 300 dpi", "a5_300.png", pdf::blank_png(2480, 1748), "0", "A5", "Paysage", "378px",
         "113px", "320px"},
        {"A4 landscape, a portrait scan stretched", "a4_300b.png", pdf::blank_png(2480, 3508), "0", "A4",
         "Paysage", "535px", "80px", "226px"},
        {"size unreadable", "odd.png", QByteArray("not a picture"), "0", "A4", "portrait", "1181px", "354px",
         "1000px"},
    };
    for (const Case& c : cases) {
        Settings settings = seeded();
        settings["prescription_fields"] = R"({"nom": {"x": 1181, "y": 354}})";
        settings["prescription_start_y"] = "1000";
        settings["prescription_template_path"] = c.path;
        settings["prescription_preprinted"] = c.preprinted;
        settings["prescription_paper_size"] = c.paper;
        settings["prescription_orientation"] = c.orientation;
        const QString html = page(settings, patient(), {line("Doliprane", "1 g")}, c.image);
        const auto fields = placed_fields(html);
        // Needed before fields[0] is read below.
        ASSERT_EQ(fields.size(), 1u) << c.what;
        EXPECT_EQ(fields[0].style.at("left"), c.left) << c.what;
        EXPECT_EQ(fields[0].style.at("top"), c.top) << c.what;
        // The block's top is clicked on the image like a field, so it follows the factor down the
        // page: 1000 becomes 320 on the 300 dpi portrait scan.
        EXPECT_TRUE(rule(html, ".medications").contains("top: " + c.medications_top + ";"))
            << c.what << ": " << rule(html, ".medications").toStdString();
        EXPECT_TRUE(rule(html, ".medications").contains("left: 60px;"))
            << c.what; // a page distance: unscaled
    }
}

// These values end up inside style declarations, so text that does not parse as a number raises
// PrintError instead of being written out or replaced by a default. An empty value is another
// matter and takes the default. The line spacing must be whole, so "5.5" is refused although the
// margin accepts 45.5.
TEST_F(PrescriptionPage, NumbersThatAreNotNumbersStopThePrinting) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"prescription_font_size", "11px"},
        {"prescription_start_y", "haut"},
        {"prescription_line_spacing", "5.5"},
        {"prescription_margin_x", "60px; } body { display: none"},
        {"prescription_fields", R"({"nom": {"x": "150px; color: red", "y": 120}})"},
        {"prescription_field_options", R"({"nom": {"size": "14px;font-size:90px"}})"},
    };
    // One key is changed at a time on good settings, so the exception can only come from that key.
    for (const auto& [key, value] : cases) {
        Settings settings = seeded();
        settings[key] = value;
        EXPECT_THROW(page(settings), PrintError) << key.toStdString();
    }
}

// Texts that look like markup must come out escaped, and settings that look like CSS must give way
// to known values. The birth date is left alone so that all six fields still have a text to place.
TEST_F(PrescriptionPage, HostileTextsPrintLiterallyAndStayInTheirPlace) {
    db::Record p = patient();
    for (const char* key : {"last_name", "first_name", "gender", "address", "city", "wilaya"})
        p.set(key, QStringLiteral("<b>x</b> & </div><script>alert(1)</script>"));
    // Puts special characters in each of the seven parts of the line, so none of them can skip the
    // escaping unnoticed.
    const db::Records lines = {line("<b>x</b>", "&amp;", "<i>", "</div>", "<", ">", "</style><script>")};
    Settings settings = seeded();
    settings["prescription_font_family"] = "Arial'; } body { display: none; } .x { '";
    settings["prescription_font_color"] = "red; background: url(http://x)";
    settings["prescription_paper_size"] = "A4; } body { display: none";
    settings["prescription_orientation"] = "portrait; margin: 9cm";
    settings["prescription_template_path"] = "/nonexistent/');}<script>.png";
    // The template path is set but no image is passed, so no background is written and nothing of
    // the path may appear in the page.
    const QString html = build_prescription_page(p, {{"prescription_date", "<script>"}}, lines, settings,
                                                 std::nullopt, kToday);

    EXPECT_FALSE(html.contains("<script>"));
    EXPECT_FALSE(html.contains("<b>"));
    EXPECT_FALSE(html.contains("display: none"));
    EXPECT_FALSE(html.contains("http://x"));
    // The entities are in small letters around capital text, which shows the order: capitals
    // first, escaping second. The other way round would turn &lt; into &LT;.
    EXPECT_TRUE(
        html.contains("&lt;B&gt;X&lt;/B&gt; &amp; &lt;/DIV&gt;&lt;SCRIPT&gt;")); // the last name, capitals
    // A typed "&amp;" becomes "&amp;amp;", so the reader sees the five characters that were typed
    // and not a lone "&".
    EXPECT_TRUE(html.contains("<strong>1. &lt;b&gt;x&lt;/b&gt; &amp;amp; (&lt;i&gt;)</strong>"));
    EXPECT_TRUE(html.contains("<div class=\"med-detail\">&lt;/style&gt;&lt;script&gt;</div>"));
    EXPECT_TRUE(html.contains("font-family: 'Arial', Arial, sans-serif;"));
    EXPECT_TRUE(html.contains("@page { size: A4 portrait; margin: 0; }"));
    // Exactly the elements the page makes: one style, one title, and the
    // divs of the six fields and of the one medication.
    EXPECT_EQ(html.count("<style>"), 1);
    EXPECT_EQ(html.count("</style>"), 1);
    // Also shows that no field holds a raw "<", since placed_fields() would not match such a div.
    EXPECT_EQ(placed_fields(html).size(), 6u);
    // Six fields, the medication block, one name, four details (frequency, quantity, duration,
    // instructions) and one spacer make 13.
    EXPECT_EQ(html.count("<div"), 6 + 1 + 1 + 4 + 1);
}

} // namespace
