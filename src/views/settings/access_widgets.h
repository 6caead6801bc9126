#pragma once

#include <QString>

class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

// Pieces shared by the sections that manage accounts and access.

// A horizontal line across the column, between the blocks of a card.
QFrame* add_separator(QWidget* parent, QVBoxLayout* column);
// A bold heading in the primary colour, as the account blocks open.
QLabel* block_heading(QWidget* parent, const QString& text);
// Makes a box a password box that shows each character as "*".
QLineEdit* as_password_box(QLineEdit* box);
// A row of an account form: label 18 characters wide, box 25 wide.
QLineEdit* add_account_row(QGridLayout* grid, int row, const QString& label);
// A grid for account rows inside parent, placed in the column.
QGridLayout* add_account_grid(QWidget* parent, QVBoxLayout* column);
