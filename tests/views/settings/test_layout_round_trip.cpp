#include "views/settings/settings_fixture.h"

#include "database/patients.h"
#include "database/settings.h"
#include "printing/prescription_page.h"
#include "support/pdf_render.h"
#include "views/settings/page_layout_sections.h"
#include "views/settings/template_editor.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>

namespace {

// An A4 stationery scanned at the page's own 96 dpi (794 by 1123 pixels)
// and at 300 dpi: both are shown smaller in the editor.
class LayoutRoundTrip : public SettingsTest, public ::testing::WithParamInterface<QSize> {};

// Positions clicked in the editor, saved, then printed: each field starts
// where it was clicked on the stationery, which the page stretches over
// the whole sheet.
TEST_P(LayoutRoundTrip, FieldsPrintWhereTheyWereClickedOnTheStationery) {
    const QSize image_size = GetParam();
    const QString image_path = QDir(home()).filePath("ordonnance.png");
    QImage image(image_size, QImage::Format_RGB32);
    image.fill(Qt::white);
    ASSERT_TRUE(image.save(image_path));
    db::set_setting("prescription_template_path", image_path);
    open_settings();
    auto* layout = m_view->part<PrescriptionLayoutSection>();
    ASSERT_TRUE(layout);
    click(button(m_view, "Editeur visuel"));
    TemplateEditorDialog* editor = layout->editor();
    ASSERT_TRUE(editor);
    const double ratio = editor->ratio();
    ASSERT_LT(ratio, 1.0);

    // Canvas points, in field order, and the text each field prints.
    const std::vector<std::pair<QPoint, QString>> clicks = {
        {{470, 95}, "10/06/2026"}, {{120, 160}, "DUVIZU"},  {{400, 160}, "Amel"},
        {{120, 205}, "42 ans"},    {{330, 205}, "Feminin"}, {{120, 250}, "Rue Khemisti Oran"},
    };
    for (const auto& [at, text] : clicks)
        QTest::mouseClick(editor->canvas(), Qt::LeftButton, {}, at);
    QTest::mouseClick(editor->canvas(), Qt::LeftButton, {}, QPoint(60, 330));
    click(button(editor, "Appliquer"));
    layout->preprinted_switch()->setChecked(true);
    click(button(m_view, "Enregistrer ordonnance"));
    ASSERT_EQ(prompts().back().title, "Ordonnance");

    const db::Record patient{{"last_name", "Duvizu"},      {"first_name", "Amel"},
                             {"birth_date", "1984-03-02"}, {"gender", "Feminin"},
                             {"address", "Rue Khemisti"},  {"city", ""},
                             {"wilaya", "31 - Oran"}};
    const db::Records lines = {{{"medication_name", "Doliprane"},
                                {"dosage", "1 g"},
                                {"form", ""},
                                {"quantity", ""},
                                {"frequency", ""},
                                {"duration", ""},
                                {"instructions", ""}}};
    const QString html = printing::build_prescription_page(patient, {{"prescription_date", "2026-06-10"}},
                                                           lines, db::get_all_settings());
    RENDER_PDF_OR_SKIP(doc, html);
    ASSERT_EQ(doc.pages.size(), 1u);
    const pdf::Page& page = doc.pages[0];
    // Where a canvas point of the editor lies on the sheet, in points: the
    // full-size image pixel, scaled as the stretched background is.
    const auto sheet_x = [&](int canvas_x) { return canvas_x / ratio * page.width / image_size.width(); };
    const auto sheet_y = [&](int canvas_y) { return canvas_y / ratio * page.height / image_size.height(); };
    for (const auto& [at, text] : clicks) {
        const auto word = page.phrase(text);
        ASSERT_TRUE(word.has_value()) << text.toStdString() << " in " << page.text().toStdString();
        EXPECT_NEAR(word->x_min, sheet_x(at.x()), pdf::mm_to_pt(2)) << text.toStdString();
        EXPECT_NEAR(word->y_min, sheet_y(at.y()), pdf::mm_to_pt(2)) << text.toStdString();
    }
    const auto first = page.phrase("1. Doliprane 1 g");
    ASSERT_TRUE(first.has_value()) << page.text().toStdString();
    EXPECT_NEAR(first->y_min, sheet_y(330), pdf::mm_to_pt(2));
}

INSTANTIATE_TEST_SUITE_P(Scans, LayoutRoundTrip, ::testing::Values(QSize(794, 1123), QSize(2480, 3508)),
                         [](const auto& info) { return "width_" + std::to_string(info.param.width()); });

} // namespace
