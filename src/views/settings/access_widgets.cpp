/*
 * Builds the small pieces the account forms are put together from: a spaced separator, a heading,
 * a password box, and a grid with its rows. A caller makes the grid first, then adds rows under
 * the row numbers it chooses.
 */
#include "views/settings/access_widgets.h"

#include "views/base/labels.h"
#include "views/base/separators.h"
#include "views/base/style.h"
#include "views/settings/settings_section.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
constexpr int kLabelChars = 18;
constexpr int kBoxChars = 25;
} // namespace

QFrame* add_separator(QWidget* parent, QVBoxLayout* column) {
    QFrame* line = section_separator(parent);
    column->addSpacing(6);
    column->addWidget(line);
    column->addSpacing(4);
    return line;
}

QLabel* block_heading(QWidget* parent, const QString& text) {
    return create_text_label(parent, text, 10, QStringLiteral("primary"), true);
}

QLineEdit* as_password_box(QLineEdit* box) {
    // The same box comes back, so a caller can wrap add_account_row and store the result in one
    // expression.
    set_password_echo(box);
    return box;
}

QLineEdit* add_account_row(QGridLayout* grid, int row, const QString& label) {
    return add_box_row(grid, row, label, kLabelChars, kBoxChars);
}

QGridLayout* add_account_grid(QWidget* parent, QVBoxLayout* column) {
    auto* owner = new QWidget(parent);
    auto* grid = new QGridLayout(owner);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    // Column 3 takes the spare width, which keeps labels and boxes together on the left.
    grid->setColumnStretch(3, 1);
    column->addWidget(owner);
    return grid;
}
