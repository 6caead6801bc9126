#include "views/base/style.h"

#include "utils/constants.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QTextEdit>
#include <QTranslator>
#include <QWidget>
#include <QtMath>

namespace {

const QString kFamily = QStringLiteral("Segoe UI");
// Debian's fonts-noto-core: close to Segoe UI in shape and width, with
// every accented letter of French.
const QString kFallbackFamily = QStringLiteral("Noto Sans");
// Average character width of "Segoe UI" 9 at 96 dots per inch.
constexpr double kSegoeAverageChar = 7.0;

QColor palette_color(const char* name) {
    return QColor(constants::color(QString::fromLatin1(name)));
}

QPalette app_palette(const QPalette& base) {
    QPalette p = base;
    const auto all = [&p](QPalette::ColorRole role, const QColor& c) {
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            p.setColor(group, role, c);
    };
    const auto enabled = [&p](QPalette::ColorRole role, const QColor& c) {
        p.setColor(QPalette::Active, role, c);
        p.setColor(QPalette::Inactive, role, c);
    };
    all(QPalette::Window, palette_color("bg"));
    all(QPalette::Base, QColor(Qt::white));
    all(QPalette::AlternateBase, palette_color("row_alt"));
    all(QPalette::Button, palette_color("bg_card"));
    enabled(QPalette::WindowText, palette_color("text"));
    enabled(QPalette::Text, palette_color("text"));
    enabled(QPalette::ButtonText, palette_color("text"));
    enabled(QPalette::Highlight, palette_color("primary"));
    enabled(QPalette::HighlightedText, QColor(Qt::white));
    const QColor muted = palette_color("text_light");
    p.setColor(QPalette::Disabled, QPalette::WindowText, muted);
    p.setColor(QPalette::Disabled, QPalette::Text, muted);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, muted);
    all(QPalette::PlaceholderText, muted);
    return p;
}

} // namespace

QString style_color(const QString& name_or_hex) {
    return name_or_hex.startsWith(QLatin1Char('#')) ? name_or_hex : constants::color(name_or_hex);
}

QString app_font_family() {
    // Looked up once: the font database does not change during a run.
    static const QString family = [] {
        if (QFontDatabase::hasFamily(kFamily))
            return kFamily;
        if (QFontDatabase::hasFamily(kFallbackFamily))
            return kFallbackFamily;
        return QFont().family();
    }();
    return family;
}

QFont app_font(int point_size, bool bold) {
    QFont font(app_font_family());
    font.setPointSize(point_size);
    font.setBold(bold);
    return font;
}

int scaled_width(int segoe_pixels) {
    if (app_font_family() == kFamily)
        return segoe_pixels;
    static const double factor = QFontMetricsF(app_font(9)).averageCharWidth() / kSegoeAverageChar;
    return qCeil(segoe_pixels * factor);
}

QString app_style_sheet() {
    const auto c = [](const char* name) { return constants::color(QString::fromLatin1(name)); };
    const QString family = app_font(9).family();
    // Only what the palette cannot say: list rows and headings, tabs and
    // split-pane sashes. Frames and labels stay transparent so that each
    // shows the background of the window or card it sits on.
    return QStringLiteral(
               "QTreeView, QListView { background-color: white; color: %1;"
               " selection-background-color: %2; selection-color: %3; outline: 0; }\n"
               "QTreeView::item { height: 32px; }\n"
               // A list holding the keyboard focus says so by its frame.
               "QTreeView { border: 1px solid %6; }\n"
               "QTreeView:focus { border: 1px solid %3; }\n"
               "QPlainTextEdit, QTextEdit { border: 1px solid %1; }\n"
               "QPlainTextEdit:focus, QTextEdit:focus { border: 1px solid %3; }\n"
               // A box that cannot be typed in does not look as if it could.
               "QLineEdit[readOnly=\"true\"] { background-color: %7; color: %11; }\n"
               "QTreeView::item:selected, QListView::item:selected { background-color: %2; color: %3; }\n"
               "QHeaderView::section { font-family: \"%4\"; font-size: 9pt; font-weight: bold;"
               " background-color: %5; color: %1; border: none; border-right: 1px solid %6;"
               " border-bottom: 1px solid %6; padding: 4px 6px; }\n"
               "QTabWidget::pane { border: 1px solid %6; background-color: %7; top: -1px; }\n"
               "QTabBar::tab { font-family: \"%4\"; font-size: 9pt; padding: 6px 12px; color: %1;"
               " background-color: %5; border: 1px solid %6; border-bottom: none; margin-right: 2px; }\n"
               "QTabBar::tab:selected { background-color: %8; }\n"
               "QSplitter::handle { background-color: %6; }\n"
               // Fusion draws the handle in the button colour, white on a light
               // track: the handle gets a colour of its own.
               "QScrollBar:vertical { background: %5; width: 12px; margin: 0; border: none; }\n"
               "QScrollBar:horizontal { background: %5; height: 12px; margin: 0; border: none; }\n"
               "QScrollBar::handle { background: %9; border-radius: 4px; margin: 2px; }\n"
               "QScrollBar::handle:vertical { min-height: 24px; }\n"
               "QScrollBar::handle:horizontal { min-width: 24px; }\n"
               "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %10; }\n"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }\n"
               "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
        .arg(c("text"), c("primary_light"), c("primary"), family, c("header_bg"), c("border"), c("bg"),
             c("bg_card"), c("text_light"))
        .arg(c("secondary"))
        .arg(c("text_secondary"));
}

namespace {

class StarPasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

} // namespace

void set_password_echo(QLineEdit* box) {
    // One style for every such box, alive as long as the program.
    static auto* const style = new StarPasswordStyle;
    box->setStyle(style);
    box->setEchoMode(QLineEdit::Password);
}

namespace {

// The style sheet's read-only rule is matched when a box is polished: a box
// made read-only (or writable) later is polished again, so that its look
// follows.
class ReadOnlyLook : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ReadOnlyChange)
            if (auto* box = qobject_cast<QLineEdit*>(watched)) {
                box->style()->unpolish(box);
                box->style()->polish(box);
            }
        return false;
    }
};

} // namespace

void apply_app_style(QApplication& app) {
    // One filter for the program's life, installed once however often the
    // style is applied.
    static auto* const read_only_look = new ReadOnlyLook;
    app.installEventFilter(read_only_look);
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    app.setPalette(app_palette(app.style()->standardPalette()));
    app.setFont(app_font(9));
    app.setStyleSheet(app_style_sheet());
}

bool load_qt_translations(QApplication& app) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QApplication::installTranslator(translator);
    return true;
}

int chars_width(const QWidget* widget, int n) {
    return QFontMetrics(widget->font()).horizontalAdvance(QLatin1Char('0')) * n;
}

void set_width_chars(QWidget* widget, int n) {
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
        qobject_cast<QAbstractScrollArea*>(widget))
        widget->setMinimumWidth(width_for_chars(widget, n));
    else
        widget->setFixedWidth(chars_width(widget, n));
}

int width_for_chars(const QWidget* widget, int n) {
    const int text_width = chars_width(widget, n);
    const QFontMetrics fm(widget->font());
    int width = text_width;
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
        QStyleOptionFrame opt;
        opt.initFrom(line);
        opt.lineWidth =
            line->hasFrame() ? line->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, line) : 0;
        const QMargins m = line->textMargins();
        // Two pixels each side: the line edit's own horizontal text margin.
        const QSize contents(text_width + m.left() + m.right() + 4, fm.height());
        width = line->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, contents, line).width();
    } else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.editable = combo->isEditable();
        width = combo->style()
                    ->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(text_width, fm.height()), combo)
                    .width();
    } else if (const auto* area = qobject_cast<const QAbstractScrollArea*>(widget)) {
        qreal margin = 0;
        if (const auto* plain = qobject_cast<const QPlainTextEdit*>(area))
            margin = plain->document()->documentMargin();
        else if (const auto* rich = qobject_cast<const QTextEdit*>(area))
            margin = rich->document()->documentMargin();
        width = text_width + 2 * area->frameWidth() + qCeil(2 * margin);
    }
    return width;
}

void set_background(QWidget* widget, const QString& name_or_hex) {
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("calvenor_bg"));
    widget->setAttribute(Qt::WA_StyledBackground, true);
    // The name selector keeps the colour off the widget's children.
    widget->setStyleSheet(
        QStringLiteral("#%1 { background-color: %2; }").arg(widget->objectName(), style_color(name_or_hex)));
}
