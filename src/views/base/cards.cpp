/*
 * Builds two kinds of raised panel out of nested frames. Both start from shadowed_face, which
 * draws the shadow as two one-pixel borders and hands back the outermost frame, for the caller to
 * place, and the innermost, to be filled here. create_card stacks an optional heading and an empty
 * content frame in it, while create_stat_card sets a coloured strip beside a column of texts.
 */
#include "views/base/cards.h"

#include "views/base/frames.h"
#include "views/base/labels.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

namespace {

// The outer frame in shadow_light holding, one pixel in, a frame in
// shadow holding, one pixel in, the face in bg_card: a card's frame and face.
std::pair<QFrame*, QFrame*> shadowed_face(QWidget* parent, const QString& name) {
    QFrame* outer = colored_frame(parent, name, QStringLiteral("shadow_light"));
    QFrame* border = colored_frame(outer, name + QStringLiteral("_border"), QStringLiteral("shadow"));
    inset_column(outer, 1)->addWidget(border);
    QFrame* face = colored_frame(border, name + QStringLiteral("_face"), QStringLiteral("bg_card"));
    inset_column(border, 1)->addWidget(face);
    return {outer, face};
}

} // namespace

Card create_card(QWidget* parent, const QString& title, int padding) {
    auto [outer, face] = shadowed_face(parent, QStringLiteral("card"));
    auto* layout = new QVBoxLayout(face);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Without a title the heading and the separator are both left out, and the card holds only its
    // content frame.
    if (!title.isEmpty()) {
        auto* header = new QHBoxLayout;
        header->setContentsMargins(padding, padding, padding, 5);
        header->setSpacing(8);
        QFrame* accent = colored_frame(face, QStringLiteral("card_accent"), QStringLiteral("primary"));
        accent->setFixedWidth(4);
        header->addWidget(accent);
        QLabel* title_label = create_text_label(face, title, 12, QStringLiteral("text"), true);
        title_label->setObjectName(QStringLiteral("card_title"));
        header->addWidget(title_label, 1);
        layout->addLayout(header);

        auto* line = new QFrame(face);
        line->setObjectName(QStringLiteral("card_separator"));
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        // Margins belong to a layout, not to the line, so the line gets a row of its own to stay
        // clear of the card's edges. The 5 pixels below it and the 5 above the content leave 10
        // between them.
        auto* line_row = new QHBoxLayout;
        line_row->setContentsMargins(padding, 0, padding, 5);
        line_row->addWidget(line);
        layout->addLayout(line_row);
    }
    // No layout is set on this frame, because a widget takes only one and the caller installs its
    // own.
    QFrame* content = colored_frame(face, QStringLiteral("card_content"), QStringLiteral("bg_card"));
    auto* content_row = new QVBoxLayout;
    content_row->setContentsMargins(padding, 5, padding, padding);
    content_row->addWidget(content, 1);
    layout->addLayout(content_row, 1);
    return {outer, content};
}

QFrame* create_stat_card(QWidget* parent, const QString& title, const QVariant& value,
                         const QString& subtitle, const QString& color) {
    auto [outer, face] = shadowed_face(parent, QStringLiteral("stat_card"));
    auto* row = new QHBoxLayout(face);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QFrame* strip = colored_frame(face, QStringLiteral("stat_strip"), color);
    strip->setFixedWidth(5);
    row->addWidget(strip);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(15, 12, 15, 12);
    texts->setSpacing(0);
    QLabel* title_label = create_text_label(face, title, 9, QStringLiteral("text_secondary"));
    title_label->setObjectName(QStringLiteral("stat_title"));
    texts->addWidget(title_label);
    // The figure takes the same colour as the strip. An invalid QVariant converts to empty text,
    // which leaves the label blank.
    QLabel* value_label = create_text_label(face, value.toString(), 24, color, true);
    value_label->setObjectName(QStringLiteral("stat_value"));
    texts->addWidget(value_label);
    if (!subtitle.isEmpty()) {
        QLabel* sub = create_text_label(face, subtitle, 8, QStringLiteral("text_light"));
        sub->setObjectName(QStringLiteral("stat_subtitle"));
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    return outer;
}
