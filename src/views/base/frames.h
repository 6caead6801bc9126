#pragma once

#include <QString>

class QFrame;
class QVBoxLayout;
class QWidget;

// Plain frames painted in a palette colour and nested one inside another:
// what the cards, the search bar and the striped list are made of.

// A frame inside parent with that object name, its own background in that
// colour (a palette name of COLORS or a fixed "#RRGGBB").
QFrame* colored_frame(QWidget* parent, const QString& name, const QString& color);
// owner's vertical layout, margin pixels in on every side, no spacing: the
// frame put in it shows owner's colour as a ring of that width around it.
QVBoxLayout* inset_column(QWidget* owner, int margin);
