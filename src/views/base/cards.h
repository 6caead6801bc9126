#pragma once

#include <QString>
#include <QVariant>

class QFrame;
class QWidget;

// The raised panels screens group their content in: a card with an
// optional title, and a statistic card that shows one figure. Each is made
// inside the given parent and left for the caller to place.

struct Card {
    QFrame* frame = nullptr;   // the outer frame, for the caller to place
    QFrame* content = nullptr; // to be given a layout and filled by the caller
};
Card create_card(QWidget* parent, const QString& title = QString(), int padding = 15);

// value is shown as text (0 shows "0").
QFrame* create_stat_card(QWidget* parent, const QString& title, const QVariant& value,
                         const QString& subtitle = QString(),
                         const QString& color = QStringLiteral("primary"));
