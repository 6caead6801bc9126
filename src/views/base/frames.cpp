/*
 * Builds the two pieces that nested frames are made of: a frame painted in its own colour, and a
 * column layout whose margin leaves the owner's colour visible around the content.
 */
#include "views/base/frames.h"

#include "views/base/style.h"

#include <QFrame>
#include <QVBoxLayout>

QFrame* colored_frame(QWidget* parent, const QString& name, const QString& color) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    set_background(frame, color);
    return frame;
}

QVBoxLayout* inset_column(QWidget* owner, int margin) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    return layout;
}
