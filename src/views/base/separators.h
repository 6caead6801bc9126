#pragma once

class QFrame;
class QWidget;

// The rules that part the blocks of a screen.

// A thin horizontal rule in the border colour, under a form's section
// title or between the blocks of a settings card or dialog.
QFrame* section_separator(QWidget* parent);
