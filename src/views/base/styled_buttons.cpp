/*
 * Turns a style name into colours and a caption weight through a fixed table, and builds buttons
 * from the result. add_button_row makes each button with create_styled_button, which asks
 * button_style for its look.
 */
#include "views/base/styled_buttons.h"

#include "views/base/style.h"

#include <QBoxLayout>

ButtonStyle button_style(const QString& style) {
    struct Row {
        const char* name;
        const char* face;
        const char* caption;
        const char* hover;
        const char* press;
        const char* shadow;
        bool bold;
    };
    // Palette names and "#" values can mix in a row, because style_color returns "#" text as it is
    // and looks the rest up.
    static const Row rows[] = {
        {"primary", "primary", "text_white", "primary_hover", "#003D20", "#004D28", true},
        {"success", "success", "text_white", "success_hover", "#0F8A3C", "#128A3E", false},
        {"danger", "danger", "text_white", "danger_hover", "#B91C1C", "#A52020", true},
        {"warning", "warning", "text", "warning_hover", "#D97706", "#C78A08", false},
        {"secondary", "secondary", "text_white", "secondary_hover", "#475569", "#4A5568", false},
    };
    const auto color = [](const char* name) { return QColor(style_color(QString::fromLatin1(name))); };
    for (const Row& row : rows)
        if (style == QLatin1String(row.name))
            return {
                {color(row.face), color(row.caption), color(row.hover), color(row.press), color(row.shadow)},
                row.bold};
    // Reached when no name matches; the comparison is case-sensitive, so "Primary" lands here too.
    const QColor face = color("primary");
    return {{face, color("text_white"), face, face, QColor(QStringLiteral("#B0B0B0"))}, false};
}

RoundedButton* create_styled_button(QWidget* parent, const QString& text, std::function<void()> command,
                                    const QString& style, std::optional<int> width) {
    const ButtonStyle look = button_style(style);
    return new RoundedButton(parent, text, std::move(command), look.colors, app_font(9, look.bold), width);
}

QList<RoundedButton*> add_button_row(QWidget* parent, QBoxLayout* line,
                                     const std::vector<ButtonSpec>& buttons) {
    QList<RoundedButton*> made;
    for (const ButtonSpec& button : buttons) {
        // The specs are const, so each command is copied and the caller's list stays usable.
        made << create_styled_button(parent, button.text, button.command, button.style);
        line->addWidget(made.back());
    }
    // Takes the leftover space, keeping the buttons together at the start of the line.
    line->addStretch(1);
    return made;
}
