#pragma once

#include "views/base/rounded_button.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QBoxLayout;
class QWidget;

// The program's buttons: a RoundedButton in one of five colour styles, and
// the row of such buttons that closes a form.

// Colours and caption weight of the five button styles "primary",
// "success", "danger", "warning" and "secondary". Any other name gives the
// primary face with no visible hover or press and a grey shadow.
struct ButtonStyle {
    RoundedButton::Colors colors;
    bool bold = false;
};
ButtonStyle button_style(const QString& style);

// A RoundedButton in one of those styles, "Segoe UI" 9; width in characters.
RoundedButton* create_styled_button(QWidget* parent, const QString& text, std::function<void()> command,
                                    const QString& style = QStringLiteral("primary"),
                                    std::optional<int> width = std::nullopt);

// One button of a row of form buttons: its text, its command and its style.
struct ButtonSpec {
    QString text;
    std::function<void()> command;
    QString style;
};
// Adds the buttons to the line in order, then a stretch; returns them.
QList<RoundedButton*> add_button_row(QWidget* parent, QBoxLayout* line,
                                     const std::vector<ButtonSpec>& buttons);
