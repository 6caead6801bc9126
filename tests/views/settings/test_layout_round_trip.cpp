#include "views/settings/settings_fixture.h"

#include "database/patients.h"
#include "database/settings.h"
#include "printing/image_size.h"
#include "printing/prescription_page.h"
#include "support/pdf_render.h"
#include "utils/clock.h"
#include "views/base/file_choice.h"
#include "views/base/print_page.h"
#include "views/settings/page_layout_sections.h"
#include "views/settings/template_editor.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QPainter>
#include <QtEndian>

namespace {

// Positions clicked in the editor, saved, then printed: each field starts
// where it was clicked on the stationery, which the page stretches over
// the whole sheet.
class RoundTrip : public SettingsTest {
protected:
    // Opens the editor on the stored stationery, whose upright size is
    // `upright`, clicks the six fields and the medication start, saves,
    // prints and reads the page back.
    void expect_fields_print_where_clicked(QSize upright, bool preprinted) {
        auto* layout = m_view->part<PrescriptionLayoutSection>();
        ASSERT_TRUE(layout);
        click(button(m_view, "Editeur visuel"));
        TemplateEditorDialog* editor = layout->editor();
        ASSERT_TRUE(editor);
        const double ratio = editor->ratio();
        ASSERT_LT(ratio, 1.0);
        EXPECT_EQ(editor->shown_size(), QSize(static_cast<int>(upright.width() * ratio),
                                              static_cast<int>(upright.height() * ratio)));

        // Canvas points, in field order, and the text each field prints;
        // the address near the foot of the sheet.
        const std::vector<std::pair<QPoint, QString>> clicks = {
            {{470, 95}, "10/06/2026"}, {{120, 160}, "DUVIZU"},  {{400, 160}, "Amel"},
            {{120, 205}, "42 ans"},    {{330, 205}, "Feminin"}, {{120, 980}, "Rue Khemisti Oran"},
        };
        for (const auto& [at, text] : clicks)
            QTest::mouseClick(editor->canvas(), Qt::LeftButton, {}, at);
        QTest::mouseClick(editor->canvas(), Qt::LeftButton, {}, QPoint(60, 330));
        click(button(editor, "Appliquer"));
        layout->preprinted_switch()->setChecked(preprinted);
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
        const printing::Settings settings = db::get_all_settings();
        const QString html = printing::build_prescription_page(
            patient, {{"prescription_date", "2026-06-10"}}, lines, settings,
            read_stationery(printing::prescription_stationery_path(settings)), utils::today());
        RENDER_PDF_OR_SKIP(doc, html);
        ASSERT_EQ(doc.pages.size(), 1u) << "a field printed beyond the sheet";
        const pdf::Page& page = doc.pages[0];
        // Where a canvas point of the editor lies on the sheet, in points: the
        // full-size image pixel, scaled as the stretched background is.
        const auto sheet_x = [&](int canvas_x) { return canvas_x / ratio * page.width / upright.width(); };
        const auto sheet_y = [&](int canvas_y) { return canvas_y / ratio * page.height / upright.height(); };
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
};

// An A4 stationery scanned at the page's own 96 dpi (794 by 1123 pixels)
// and at 300 dpi: both are shown smaller in the editor.
class LayoutRoundTrip : public RoundTrip, public ::testing::WithParamInterface<QSize> {};

TEST_P(LayoutRoundTrip, FieldsPrintWhereTheyWereClickedOnTheStationery) {
    const QSize image_size = GetParam();
    const QString image_path = QDir(home()).filePath("ordonnance.png");
    QImage image(image_size, QImage::Format_RGB32);
    image.fill(Qt::white);
    ASSERT_TRUE(image.save(image_path));
    db::set_setting("prescription_template_path", image_path);
    open_settings();
    expect_fields_print_where_clicked(image_size, true);
}

INSTANTIATE_TEST_SUITE_P(Scans, LayoutRoundTrip, ::testing::Values(QSize(794, 1123), QSize(2480, 3508)),
                         [](const auto& param) { return "width_" + std::to_string(param.param.width()); });

// A phone photo of the stationery: stored sideways, with an Exif tag
// (orientation 6) that turns it upright a quarter clockwise.
QByteArray sideways_photo(QSize upright) {
    QImage page(upright, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.fillRect(QRect(0, 0, upright.width(), upright.height() / 8), QColor("#006233"));
    painter.end();
    const QImage stored = page.transformed(QTransform().rotate(-90));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(stored.save(&buffer, "JPEG", 90));
    const auto be16 = [](int v) {
        QByteArray out(2, '\0');
        qToBigEndian<quint16>(static_cast<quint16>(v), out.data());
        return out;
    };
    const QByteArray tiff = QByteArray("MM\0\x2A\0\0\0\x08", 8) + be16(1) + be16(0x0112) + be16(3) +
                            QByteArray("\0\0\0\x01", 4) + be16(6) + be16(0) + QByteArray(4, '\0');
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    return jpeg.left(2) + QByteArray("\xFF\xE1", 2) + be16(static_cast<int>(payload.size()) + 2) + payload +
           jpeg.mid(2);
}

class PhotoRoundTrip : public RoundTrip {
protected:
    const QSize m_upright{794, 1123};

    QString write_photo() const {
        const QString path = QDir(home()).filePath("photo_ordonnance.jpg");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(sideways_photo(m_upright));
        file.close();
        // The file is what a phone writes: sideways, shown upright.
        QImageReader reader(path);
        EXPECT_EQ(reader.size(), m_upright.transposed());
        EXPECT_EQ(reader.transformation(), QImageIOHandler::TransformationRotate90);
        return path;
    }
    static QByteArray bytes_of(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// Chosen with "Charger image", the photo is stored upright and untagged:
// the editor, the page and the size reader see the same picture.
TEST_F(PhotoRoundTrip, AChosenPhotoIsStoredUprightAndFieldsPrintWhereClicked) {
    const QString photo = write_photo();
    file_choice::set_open_chooser([photo](QWidget*, const file_choice::OpenRequest&) { return photo; });
    open_settings();
    click(button(m_view, "Charger image"));
    file_choice::set_open_chooser({});
    const QString copy = db::get_setting("prescription_template_path");
    ASSERT_TRUE(copy.endsWith("photo_ordonnance.jpg")) << copy.toStdString();
    QImageReader reader(copy);
    EXPECT_EQ(reader.size(), m_upright);
    EXPECT_EQ(reader.transformation(), QImageIOHandler::TransformationNone);
    EXPECT_EQ(printing::image_pixel_size(bytes_of(copy)), m_upright);
    // The band at the top of the page is at the top of the copy.
    const QImage stored = reader.read();
    EXPECT_LT(stored.pixelColor(m_upright.width() / 2, 20).lightness(), 128);
    EXPECT_GT(stored.pixelColor(m_upright.width() / 2, m_upright.height() - 20).lightness(), 200);
    expect_fields_print_where_clicked(m_upright, false);
}

// A tagged photo stored by an earlier version is measured upright too, as
// the editor and the browser show it.
TEST_F(PhotoRoundTrip, ATaggedPhotoStoredEarlierPrintsFieldsWhereClicked) {
    const QString photo = write_photo();
    EXPECT_EQ(printing::image_pixel_size(bytes_of(photo)), m_upright);
    db::set_setting("prescription_template_path", photo);
    open_settings();
    expect_fields_print_where_clicked(m_upright, false);
}

} // namespace
