/*
 * Builds labels through a single function: the overload that takes a point size turns size and
 * weight into a font and hands over with the default options.
 */
#include "views/base/labels.h"

#include "views/base/light_widgets.h"
#include "views/base/style.h"

#include <QLabel>

QLabel* create_text_label(QWidget* parent, const QString& text, const QFont& font, const QString& colour,
                          const LabelOptions& options) {
    auto* label = new QLabel(parent);
    // Set before the text, so that QLabel never applies its automatic detection, which would read
    // markup-like text as rich.
    label->setTextFormat(options.format);
    label->setText(text);
    label->setFont(font);
    if (options.clicks_to_parent)
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    paint_colors(label, colour, options.background);
    return label;
}

QLabel* create_text_label(QWidget* parent, const QString& text, int point_size, const QString& colour,
                          bool bold) {
    return create_text_label(parent, text, app_font(point_size, bold), colour);
}
