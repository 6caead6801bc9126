#pragma once

class QFrame;
class QWidget;

// A thin horizontal rule in the border colour, between the blocks of a
// settings card or dialog.
QFrame* section_separator(QWidget* parent);
