/*
 * Assembles a search bar: a ring around a white box holding the entry, and a "Rechercher" button
 * beside it. The button and the Return key share one search function, which reads the entry's text
 * and passes it to the caller's command. A small event filter recolours the ring as the entry
 * gains or loses focus.
 */
#include "views/base/search_bar.h"

#include "utils/constants.h"
#include "views/base/frames.h"
#include "views/base/labels.h"
#include "views/base/rounded_button.h"
#include "views/base/style.h"
#include "views/base/styled_buttons.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The ring around the search box follows the entry's focus.
class FocusRing : public QObject {
public:
    FocusRing(QLineEdit* entry, QFrame* ring)
        : QObject(entry)
        , m_ring(ring) {
        // The entry is both parent and watched object, so the filter lives exactly as long as it
        // is needed.
        entry->installEventFilter(this);
        paint(false);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            paint(event->type() == QEvent::FocusIn);
        // False lets the entry handle its focus events as usual; the filter only observes them.
        return false;
    }

private:
    void paint(bool focused) {
        set_background(m_ring, focused ? QStringLiteral("border_focus") : QStringLiteral("border"));
    }

    QFrame* m_ring;
};

} // namespace

SearchBar create_search_bar(QWidget* parent, std::function<void(const QString&)> search_command,
                            const QString& placeholder) {
    QFrame* frame = colored_frame(parent, QStringLiteral("search_bar"), QStringLiteral("bg_card"));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    QFrame* ring = colored_frame(frame, QStringLiteral("search_ring"), QStringLiteral("border"));
    auto* box = new QFrame(ring);
    box->setObjectName(QStringLiteral("search_box"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    // The "#search_box" selector keeps this border and background off the child widgets.
    box->setStyleSheet(QStringLiteral("#search_box { background-color: white; border: 1px solid %1; }")
                           .arg(constants::color(QStringLiteral("border"))));
    inset_column(ring, 1)->addWidget(box);
    auto* inside = new QHBoxLayout(box);
    inside->setContentsMargins(6, 2, 4, 2);
    inside->setSpacing(4);
    inside->addWidget(create_text_label(box, QStringLiteral("\u2315"), 12, QStringLiteral("text_light")));

    auto* entry = new QLineEdit(box);
    entry->setObjectName(QStringLiteral("search_entry"));
    entry->setFrame(false);
    entry->setFont(app_font(11));
    entry->setPlaceholderText(placeholder);
    // Base and text colours are set together, so typed text stays black on white under a dark
    // system palette too.
    QPalette pal = entry->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::PlaceholderText, QColor(QStringLiteral("gray")));
    pal.setColor(QPalette::Text, Qt::black);
    entry->setPalette(pal);
    set_width_chars(entry, 35);
    inside->addWidget(entry, 1);
    new FocusRing(entry, ring);
    row->addWidget(ring, 1);

    // Holds its own copies of the command and placeholder, as it runs long after this function has
    // returned. Text equal to the placeholder is searched as empty text. The entry is read before
    // the command starts and not touched afterwards.
    const auto search = [entry, placeholder, command = std::move(search_command)] {
        const QString text = entry->text();
        if (command)
            command(text == placeholder ? QString() : text);
    };
    row->addWidget(
        create_styled_button(frame, QStringLiteral("Rechercher"), search, QStringLiteral("primary"), 12));
    // With entry as context, the connection ends when the entry is destroyed. run_guarded() shows
    // an exception from the command in a box, since it must not escape into Qt's event handling.
    QObject::connect(entry, &QLineEdit::returnPressed, entry,
                     [entry, search] { run_guarded(entry, search); });
    return {frame, entry};
}
