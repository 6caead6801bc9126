/*
 * Checks the look shared by the widgets: the font family and its fallbacks, widths counted in
 * characters, the application palette, the fill of read-only boxes and Qt's own texts in French.
 * Expected widths are computed from the font in use at run time, so they hold on machines with
 * other fonts. Translations are installed on the application object, outside the host widget, so
 * the test that loads them also removes them.
 */
#include "views/base/style.h"
#include "views/base/widget_host.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTranslator>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST_F(WidgetsTest, FontsFallBackAndWidthsCountZeros) {
    const QFont font = app_font(11, true);
    EXPECT_EQ(font.pointSize(), 11);
    EXPECT_TRUE(font.bold());
    // Segoe UI where installed, else the humanist sans the install script
    // brings, never whatever the system would pick.
    const QString expected = QFontDatabase::hasFamily(QStringLiteral("Segoe UI")) ? QStringLiteral("Segoe UI")
                             : QFontDatabase::hasFamily(QStringLiteral("Noto Sans"))
                                 ? QStringLiteral("Noto Sans")
                                 : QFont().family();
    EXPECT_EQ(font.family(), expected);
    EXPECT_EQ(QFontInfo(font).family(), expected);

    auto* label = new QLabel(host);
    label->setFont(app_font(10));
    // The unit is the advance of '0' in the label's own font, which is why the font is set first.
    const int zero = QFontMetrics(label->font()).horizontalAdvance(QLatin1Char('0'));
    EXPECT_EQ(chars_width(label, 18), 18 * zero);
    // A label takes exactly this width at once, without being shown.
    set_width_chars(label, 18);
    EXPECT_EQ(label->width(), 18 * zero);

    // A field is at least that wide, its frame added.
    auto* line = new QLineEdit(host);
    set_width_chars(line, 25);
    EXPECT_GT(line->minimumWidth(), chars_width(line, 25));
    EXPECT_LT(line->minimumWidth(), chars_width(line, 25) + 30);
}

TEST_F(WidgetsTest, ApplicationStyleIsFusionWithThePalette) {
    // Named so that it lives to the end of the test; an unnamed temporary would be gone at once.
    ScopedAppStyle look;
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), palette_color("bg"));
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), palette_color("text"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(QApplication::font().pointSize(), 9);
}

// Every box that cannot be typed in says so by its look: the page's grey
// instead of white, also when it becomes read-only once shown.
TEST_F(WidgetsTest, ReadOnlyBoxesLookReadOnly) {
    const ScopedAppStyle look;
    auto* layout = new QVBoxLayout(host);
    auto* editable = new QLineEdit(host);
    auto* locked = new QLineEdit(host);
    locked->setReadOnly(true);
    auto* later = new QLineEdit(host);
    for (QLineEdit* box : {editable, locked, later})
        layout->addWidget(box);
    show();
    later->setReadOnly(true);
    // The boxes are empty, so the centre pixel shows the fill and no glyph.
    const auto fill = [](QLineEdit* box) { return box->grab().toImage().pixelColor(box->rect().center()); };
    EXPECT_EQ(fill(editable), QColor(Qt::white));
    EXPECT_EQ(fill(locked), palette_color("bg"));
    EXPECT_EQ(fill(later), palette_color("bg"));
    later->setReadOnly(false);
    EXPECT_EQ(fill(later), QColor(Qt::white));
}

TEST_F(WidgetsTest, QtsOwnTextsReadInFrench) {
    ASSERT_TRUE(load_qt_translations(*qApp)) << "qt6-translations-l10n is installed by the install script";
    auto* line = new QLineEdit(host);
    // The caller owns this menu. It is built after the translations are loaded, because its texts
    // are translated on creation.
    const std::unique_ptr<QMenu> menu(line->createStandardContextMenu());
    QStringList texts;
    // Drops the mnemonic mark and the shortcut: "&Copier\tCtrl+C" becomes "Copier".
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text().remove(u'&').section(u'\t', 0, 0);
    EXPECT_TRUE(texts.contains("Copier")) << texts.join(", ").toStdString();
    EXPECT_TRUE(texts.contains("Coller")) << texts.join(", ").toStdString();
    EXPECT_FALSE(texts.contains("Copy"));
    EXPECT_FALSE(texts.contains("Paste"));
    for (QTranslator* t : qApp->findChildren<QTranslator*>())
        QApplication::removeTranslator(t);
}

} // namespace
