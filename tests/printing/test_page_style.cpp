/*
 * Checks the shared pieces the printed pages are built from: escaping, colours, paper, fonts,
 * number settings, JSON values, background images and the page skeleton. Stored values are free
 * text that ends up inside CSS or HTML, so many tables mix ordinary values with ones that try to
 * close a rule or a tag. Two policies show: names and JSON objects that do not fit fall back to a
 * default, while malformed numbers raise a PrintError. The functions are called directly, with no
 * rendering.
 */
#include "printing/page_style.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include "support/qt_print.h"

using namespace printing;

namespace {

// If the ampersand were replaced last, the "&lt;" just made from "<" would itself be escaped and
// show as text. Text that already holds "&lt;" is escaped once more, so the reader sees exactly
// what was typed.
TEST(PageStyle, EscapesAmpersandFirst) {
    EXPECT_EQ(escape_html(QStringLiteral("a & <b>x</b> &lt;")),
              QStringLiteral("a &amp; &lt;b&gt;x&lt;/b&gt; &amp;lt;"));
}

// Names are matched with their case: "Gris" gives its grey, but "gris" falls back to black like
// any unknown name.
TEST(PageStyle, ColoursByName) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"Noir", "#000000"}, {"Bleu", "#00008B"}, {"Gris", "#333333"},
        {"gris", "#000000"}, {"", "#000000"},     {"red;}body{x", "#000000"},
    };
    for (const auto& [name, css] : cases)
        EXPECT_EQ(css_color(name), css) << name.toStdString();
}

TEST(PageStyle, PaperAndOrientationComeFromTheirLists) {
    struct Case {
        QString paper, orientation, rule_start;
    };
    // Paper and orientation are matched whatever their case, and each falls back separately: A4
    // for an unknown paper, portrait for an unknown orientation. Orientation is known by its
    // French name, so "landscape" counts as unknown and Letter comes out as portrait. The stored
    // text is never pasted into the rule, so the hostile paper name leaves no trace.
    const std::vector<Case> cases = {
        {"A4", "portrait", "@page { size: A4 portrait; margin: 0; }"},
        {"A5", "Paysage", "@page { size: A5 landscape; margin: 0; }"},
        {"a5", "PAYSAGE", "@page { size: A5 landscape; margin: 0; }"},
        {"A4", "", "@page { size: A4 portrait; margin: 0; }"},
        {"A4", "Portrait", "@page { size: A4 portrait; margin: 0; }"},
        {"Letter", "landscape", "@page { size: letter portrait; margin: 0; }"},
        {"", "Paysage", "@page { size: A4 landscape; margin: 0; }"},
        {"A4; } body { display:none", "x", "@page { size: A4 portrait; margin: 0; }"},
    };
    for (const Case& c : cases) {
        const QString rule = paper_rule(c.paper, c.orientation);
        EXPECT_TRUE(rule.startsWith(c.rule_start)) << rule.toStdString();
        EXPECT_TRUE(rule.contains(QStringLiteral("@media print { body { margin: 0; } }")))
            << rule.toStdString();
    }
}

TEST(PageStyle, FontFamilyOnlyWhenPlain) {
    // Letters, accented ones included, digits, spaces and hyphens pass. One other character, such
    // as a quote or an angle bracket, drops the whole name in favour of Arial; it is not stripped
    // out, which could leave a name nobody chose.
    const std::vector<std::pair<QString, QString>> cases = {
        {"Times New Roman", "Times New Roman"},
        {"Noto-Sans 2", "Noto-Sans 2"},
        {"Ecole Etoilée", "Ecole Etoilée"},
        {"", "Arial"},
        {"   ", "Arial"},
        {"Arial'; } body { color:red", "Arial"},
        {"Arial\"", "Arial"},
        {"Arial</style>", "Arial"},
    };
    for (const auto& [stored, used] : cases)
        EXPECT_EQ(font_family(stored), used) << stored.toStdString();
}

TEST(PageStyle, WholeNumberSettings) {
    // Spaces around the number and a leading sign are accepted. "huge" is made of digits only but
    // exceeds 2147483647, the largest 32-bit int, so it must be refused and not wrapped round.
    const Settings settings = {{"ok", " 14 "},     {"neg", "-3"},          {"plus", "+7"},
                               {"empty", ""},      {"text", "12px"},       {"dec", "12.5"},
                               {"hostile", "1;}"}, {"huge", "99999999999"}};
    EXPECT_EQ(whole_number_setting(settings, "ok", 11, "Taille"), 14);
    EXPECT_EQ(whole_number_setting(settings, "neg", 11, "Taille"), -3);
    EXPECT_EQ(whole_number_setting(settings, "plus", 11, "Taille"), 7);
    EXPECT_EQ(whole_number_setting(settings, "empty", 11, "Taille"), 11);
    // The fallback comes from the caller, so an absent key gives 250 here and 11 above.
    EXPECT_EQ(whole_number_setting(settings, "absent", 250, "Debut"), 250);
    for (const char* key : {"text", "dec", "hostile", "huge"}) {
        try {
            whole_number_setting(settings, key, 11, "Taille police");
            // Reached only when nothing was thrown, which would otherwise let the test pass in
            // silence.
            ADD_FAILURE() << key << " was read as a number";
        } catch (const PrintError& e) {
            // The last argument is the label shown to the user: the message must name the setting
            // that is wrong.
            EXPECT_TRUE(e.message().contains(QStringLiteral("Taille police"))) << e.message().toStdString();
        }
    }
}

// Unlike whole_number_setting, this one takes decimals and returns text ready for CSS. The value
// is parsed and written anew, not copied: " 12.50 " comes back as "12.5". A unit is refused, since
// "60px" is not a number.
TEST(PageStyle, CssNumberSettings) {
    const Settings settings = {
        {"int", "60"}, {"dec", " 12.50 "}, {"empty", ""}, {"css", "60px"}, {"x", "1;}"}};
    EXPECT_EQ(css_number_setting(settings, "int", "60", "Marge"), "60");
    EXPECT_EQ(css_number_setting(settings, "dec", "60", "Marge"), "12.5");
    EXPECT_EQ(css_number_setting(settings, "empty", "60", "Marge"), "60");
    EXPECT_EQ(css_number_setting(settings, "absent", "60", "Marge"), "60");
    EXPECT_THROW(css_number_setting(settings, "css", "60", "Marge"), PrintError);
    EXPECT_THROW(css_number_setting(settings, "x", "60", "Marge"), PrintError);
}

TEST(PageStyle, JsonNumbersAndFlags) {
    // A number may be stored as a JSON number or as text. Null and undefined count as 0, but a
    // boolean or an object is an error.
    EXPECT_EQ(json_number(QJsonValue(120), "x"), 120.0);
    EXPECT_EQ(json_number(QJsonValue("80"), "x"), 80.0);
    EXPECT_EQ(json_number(QJsonValue(), "x"), 0.0);
    EXPECT_EQ(json_number(QJsonValue(QJsonValue::Undefined), "x"), 0.0);
    EXPECT_THROW(json_number(QJsonValue("10px;color:red"), "x"), PrintError);
    EXPECT_THROW(json_number(QJsonValue(true), "x"), PrintError);
    EXPECT_THROW(json_number(QJsonValue(QJsonObject()), "x"), PrintError);

    EXPECT_TRUE(json_flag(QJsonValue(QJsonValue::Undefined), true));
    EXPECT_FALSE(json_flag(QJsonValue(QJsonValue::Undefined), false));
    // From here on each call passes the default opposite to the expected answer, so the result can
    // only come from the value itself. Only an undefined value takes the default.
    EXPECT_FALSE(json_flag(QJsonValue(0), true));
    EXPECT_TRUE(json_flag(QJsonValue(2), false));
    EXPECT_FALSE(json_flag(QJsonValue(false), true));
    EXPECT_FALSE(json_flag(QJsonValue("0"), true));
    EXPECT_TRUE(json_flag(QJsonValue("1"), false));
}

TEST(PageStyle, JsonObjectsThatAreNotObjectsCountAsEmpty) {
    // "list" and "num" hold JSON other than an object, while "bad" does not parse at all. All of
    // them, and a missing key, give an empty object, so callers can look up keys without checking
    // first.
    const Settings settings = {{"ok", "{\"a\": 1}"}, {"bad", "{not json"}, {"list", "[1, 2]"}, {"num", "5"}};
    EXPECT_EQ(json_object_setting(settings, "ok").value("a").toInt(), 1);
    for (const char* key : {"bad", "list", "num", "absent"})
        EXPECT_TRUE(json_object_setting(settings, key).isEmpty()) << key;
}

TEST(PageStyle, CssNumberText) {
    // Whole numbers are written without a decimal point, and 0.1 without the digits of its inexact
    // binary value.
    EXPECT_EQ(css_number_text(120), "120");
    EXPECT_EQ(css_number_text(-4), "-4");
    EXPECT_EQ(css_number_text(12.25), "12.25");
    EXPECT_EQ(css_number_text(0.1), "0.1");
}

TEST(Background, EmbedsTheImageWithItsSubtype) {
    // The content is only carried along as base64, so it need not be a real image. The length 10
    // counts the \x89 escape as one byte.
    const QByteArray bytes("\x89PNG-bytes", 10);
    // The subtype comes from the text after the last dot of the file name, in any case, with "jpg"
    // turned into "jpeg". The dot in the folder "scans.v2" must not confuse it.
    const std::vector<std::pair<QString, QString>> cases = {{"/scans/scan.png", "png"},
                                                            {"/scans/scan.JPG", "jpeg"},
                                                            {"scan.jpeg", "jpeg"},
                                                            {"/scans.v2/scan.bmp", "bmp"}};
    for (const auto& [path, subtype] : cases) {
        EXPECT_EQ(image_subtype(path), subtype) << path.toStdString();
        const QString css = background_declarations(path, "0", bytes);
        EXPECT_TRUE(css.contains("url('data:image/" + subtype + ";base64," +
                                 QString::fromLatin1(bytes.toBase64()) + "')"))
            << css.toStdString();
        EXPECT_TRUE(css.contains("background-size: 100% 100%;")) << css.toStdString();
        EXPECT_TRUE(css.contains("background-repeat: no-repeat;")) << css.toStdString();
    }
}

TEST(Background, NoBackgroundWhenPreprintedMissingOrOddlyNamed) {
    const QByteArray bytes("\x89PNG-bytes", 10);
    // The second argument is the preprinted flag: "1" leaves the image out even though the bytes
    // were read.
    EXPECT_TRUE(background_declarations("/scans/scan.png", "1", bytes).isEmpty());
    EXPECT_TRUE(background_declarations("/scans/scan.png", "0", std::nullopt).isEmpty()); // not read
    // The path ends in no known image extension, so the whole background is dropped and none of
    // the path reaches the CSS.
    EXPECT_TRUE(background_declarations("/scans/x.png');}body{color:red", "0", bytes).isEmpty());
    // An extension in a folder's name is none of the file's.
    EXPECT_EQ(image_subtype("/scans.png/modele"), "");
    EXPECT_TRUE(background_declarations("/scans.png/modele", "0", bytes).isEmpty());
}

TEST(PageStyle, PageSkeleton) {
    // Only the title is escaped. Styles and body are inserted as they are, so callers must escape
    // any user text in them beforehand.
    const QString page = page_document("Ordonnance <1>", "body { }\n", "<p>x</p>\n");
    EXPECT_TRUE(page.startsWith("<!DOCTYPE html>")) << page.toStdString();
    EXPECT_TRUE(page.contains("<meta charset=\"utf-8\">"));
    EXPECT_TRUE(page.contains("<title>Ordonnance &lt;1&gt;</title>"));
    EXPECT_TRUE(page.contains("<style>\nbody { }\n</style>"));
    EXPECT_TRUE(page.contains("<body onload=\"window.print()\">\n<p>x</p>\n</body>"));
}

} // namespace
