/*
 * Builds a horizontal line frame owned by the given parent and coloured from the palette's
 * "border" entry.
 */
#include "views/base/separators.h"

#include "views/base/style.h"

#include <QFrame>

QFrame* section_separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(style_color(QStringLiteral("border"))));
    return line;
}
