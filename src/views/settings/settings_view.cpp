/*
 * Builds the settings screen and moves between its sections. The constructor builds the navigator,
 * the page and the parts, then reads the settings and hands them to the boxes and parts. The
 * section table drives it all: its keys tie a navigator label to a frame and to the parts shown
 * there. A click or key press on a label ends in show_section, which swaps frames, marks the label
 * and notifies the parts. Labels, frames and parts must all exist before the first display, and
 * that display comes before the load.
 */
#include "views/settings/settings_view.h"

#include "database/settings.h"
#include "views/base/labelled_field.h"
#include "views/base/labels.h"
#include "views/base/rounded_button.h"
#include "views/base/style.h"
#include "views/settings/section_table.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// The two widths are the starting split; the minimums are what dragging the sash can shrink each
// side to.
constexpr int kNavigatorWidth = 180;
constexpr int kNavigatorMinimum = 150;
constexpr int kPageWidth = 700;
constexpr int kPageMinimum = 400;
constexpr int kSashWidth = 4;

// Must be a key of the section table: show_section ignores an unknown key, and the screen would
// open with every frame hidden.
const QString kFirstSection = QStringLiteral("cabinet");

// A navigator entry: reports the pointer's entering and leaving and a
// press of the first button. It is also a stop of the Tab key (a click
// leaves the focus where it was): Space or Return shows its section, Down
// and Up move to the next and previous entry, and the navigator scrolls to
// the entry that takes the focus.
class NavigatorLabel : public QLabel {
public:
    // Both callbacks are kept for the label's life, so whatever they capture has to live as long
    // as the label does.
    NavigatorLabel(const QString& text, QWidget* parent, std::function<void(bool)> hovered,
                   std::function<void()> clicked)
        : QLabel(parent)
        , m_hovered(std::move(hovered))
        , m_clicked(std::move(clicked)) {
        setTextFormat(Qt::PlainText);
        setText(text);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // The handled keys return without calling the base class, so the event stays accepted;
        // passed on, Up and Down would reach the scroll area and scroll the list as well as move
        // the focus.
        switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            run_guarded(this, m_clicked);
            return;
        case Qt::Key_Down:
            focus_neighbour(+1);
            return;
        case Qt::Key_Up:
            focus_neighbour(-1);
            return;
        default:
            QLabel::keyPressEvent(event);
        }
    }
    void focusInEvent(QFocusEvent* event) override {
        QLabel::focusInEvent(event);
        // The scroll area is not the direct parent: the label sits in the inner widget, which sits
        // in the viewport. The walk stops at the nearest area found.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w)) {
                area->ensureWidgetVisible(this, 0, 0);
                break;
            }
    }
    void enterEvent(QEnterEvent* event) override {
        QLabel::enterEvent(event);
        m_hovered(true);
    }
    void leaveEvent(QEvent* event) override {
        QLabel::leaveEvent(event);
        m_hovered(false);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            run_guarded(this, m_clicked);
        else
            QLabel::mousePressEvent(event);
    }

private:
    // The entry step places below (above, for -1), the first and last
    // keeping the focus.
    void focus_neighbour(int step) {
        // Children are listed in the order they were created, which is navigator order because
        // build_navigator makes the entries one after the other in the same parent.
        const QList<NavigatorLabel*> entries =
            parentWidget()->findChildren<NavigatorLabel*>(Qt::FindDirectChildrenOnly);
        // With five entries, Down on the last gives 4 + 1 = 5, brought back to 4, so the focus
        // stays put. The list holds at least this entry, so the upper bound is not below zero.
        const qsizetype at = std::clamp<qsizetype>(entries.indexOf(this) + step, 0, entries.size() - 1);
        entries[at]->setFocus(Qt::OtherFocusReason);
    }

    std::function<void(bool)> m_hovered;
    std::function<void()> m_clicked;
};

// The entry holding the keyboard focus is framed; the frame takes one pixel
// of the padding, so that nothing moves when the focus comes and goes.
void style_navigator_label(QLabel* label, const QString& background, const QString& colour, bool bold) {
    label->setFont(app_font(9, bold));
    // A new style sheet replaces the old one whole, so the focus rule has to be given again with
    // every change of colours.
    label->setStyleSheet(
        QStringLiteral("QLabel { background-color: %1; color: %2; padding: 4px 7px;"
                       " border: 1px solid transparent; }"
                       " QLabel:focus { border: 1px solid %3; }")
            .arg(style_color(background), style_color(colour), style_color(QStringLiteral("primary"))));
}

} // namespace

SettingsView::SettingsView(QWidget* parent, AppContext* app)
    : BaseView(parent, app) {
    // The role is read before build_ui because the part factories receive this view and can
    // already ask is_admin(). Without a current user the answer is false.
    const db::Record* user = current_user();
    m_admin = user && user->text(u"role") == QLatin1String("admin");
    build_ui();
    load_settings();
}

void SettingsView::build_ui() {
    set_background(this, QStringLiteral("bg"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 15, 20, 10);
    layout->setSpacing(10);
    layout->addWidget(
        create_text_label(this, QStringLiteral("Parametres"), 18, QStringLiteral("text"), true));

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setHandleWidth(kSashWidth);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setStyleSheet(
        QStringLiteral("QSplitter::handle { background: %1; }").arg(style_color(QStringLiteral("border"))));
    // Both sides are built before the parts below, because build_page fills m_frames, which the
    // loop reads with at(), and at() throws on a missing key.
    m_splitter->addWidget(build_navigator(m_splitter));
    m_splitter->addWidget(build_page(m_splitter));
    m_splitter->setSizes({kNavigatorWidth, kPageWidth});
    // A wider window gives the extra width to the page; the navigator keeps its own.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    layout->addWidget(m_splitter, 1);

    // Every part is built, in table order, before any section is shown.
    for (const SectionRow& row : settings_sections()) {
        QWidget* frame = m_frames.at(row.key);
        for (const SectionFactory& make : row.parts) {
            SettingsSection* part = make(*this);
            part->build(frame);
            // Each part goes into two lists: m_parts for the load, in table order over all
            // sections, and the list of its own section for the calls to shown().
            m_parts.push_back(part);
            m_section_parts[row.key].push_back(part);
        }
    }
    // This runs before load_settings, so the parts of the first section get shown() once before
    // their first load().
    show_section(kFirstSection);
}

QWidget* SettingsView::build_navigator(QWidget* parent) {
    m_navigator = new QScrollArea(parent);
    m_navigator->setFrameShape(QFrame::NoFrame);
    m_navigator->setWidgetResizable(true);
    m_navigator->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_navigator->setMinimumWidth(kNavigatorMinimum);
    // The area itself takes no focus, so Tab goes straight to the entries.
    m_navigator->setFocusPolicy(Qt::NoFocus);
    auto* inner = new QWidget;
    set_background(inner, QStringLiteral("bg_card"));
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const SectionRow& row : settings_sections()) {
        // The callbacks capture this copy by value, as they run long after the loop has ended.
        const QString key = row.key;
        auto* label = new NavigatorLabel(
            QStringLiteral("  ") + row.label, inner, [this, key](bool inside) { hover_label(key, inside); },
            [this, key] { show_section(key); });
        label->setObjectName(QStringLiteral("nav_") + key);
        column->addWidget(label);
        // A vector keeps the table order, which section_keys returns; m_frames is a map and sorts
        // by key instead.
        m_labels.emplace_back(key, label);
    }
    column->addStretch(1);
    m_navigator->setWidget(inner);
    set_background(m_navigator, QStringLiteral("bg_card"));
    bind_mousewheel(m_navigator);
    // No section is current yet, so every entry gets the plain look until show_section marks one.
    restyle_navigator();
    return m_navigator;
}

QWidget* SettingsView::build_page(QWidget* parent) {
    m_page = new QScrollArea(parent);
    m_page->setFrameShape(QFrame::NoFrame);
    m_page->setWidgetResizable(true);
    m_page->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A scroll bar that is always there keeps the page width the same between short and long
    // sections.
    m_page->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_page->setMinimumWidth(kPageMinimum);
    m_page->setFocusPolicy(Qt::NoFocus);
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("settings_page"));
    set_background(inner, QStringLiteral("bg"));
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const SectionRow& row : settings_sections()) {
        auto* frame = new QWidget(inner);
        frame->setObjectName(QStringLiteral("section_") + row.key);
        auto* frame_layout = new QVBoxLayout(frame);
        frame_layout->setContentsMargins(0, 0, 0, 0);
        frame_layout->setSpacing(0);
        // A hidden frame takes no room in the column, so the page is only as tall as the section
        // shown.
        frame->hide();
        column->addWidget(frame);
        m_frames[row.key] = frame;
    }
    column->addStretch(1);
    m_page->setWidget(inner);
    set_background(m_page, QStringLiteral("bg"));
    bind_mousewheel(m_page);
    return m_page;
}

void SettingsView::load_settings() {
    // One read serves the boxes and the parts, so they all start from the same values. The boxes
    // are filled first, and a part's load can rely on them.
    const SettingsMap settings = db::get_all_settings();
    for (auto& [key, box] : m_entries) {
        const auto it = settings.constFind(key);
        // A key with no stored row leaves its box untouched, while a stored empty text does clear
        // it.
        if (it == settings.constEnd())
            continue;
        set_entry_text(box, it.value());
    }
    for (SettingsSection* part : m_parts)
        part->load(settings);
}

void SettingsView::show_section(const QString& key) {
    const auto chosen = m_frames.find(key);
    // An unknown key changes nothing: the section on screen stays current.
    if (chosen == m_frames.end())
        return;
    for (auto& [k, frame] : m_frames)
        if (k != key)
            frame->hide();
    chosen->second->show();
    // Has to be set before restyle_navigator, which compares each key with it.
    m_current = key;
    restyle_navigator();
    // All sections share one scroll area, so the position left by the previous section would
    // otherwise carry over.
    m_page->verticalScrollBar()->setValue(0);
    // A section without parts gets an empty list here and the loop does nothing. Choosing the
    // section already shown calls shown() again.
    for (SettingsSection* part : m_section_parts[key])
        part->shown();
}

void SettingsView::restyle_navigator() {
    // Every entry is restyled, not just two, which also clears a hover colour left on the entry
    // that was clicked.
    for (const auto& [key, label] : m_labels) {
        if (key == m_current)
            style_navigator_label(label, QStringLiteral("primary_light"), QStringLiteral("primary"), true);
        else
            style_navigator_label(label, QStringLiteral("bg_card"), QStringLiteral("text_secondary"), false);
    }
}

void SettingsView::hover_label(const QString& key, bool inside) {
    // The current entry keeps its highlight whether the pointer enters or leaves, so moving away
    // after a click does not undo the marking.
    if (key == m_current)
        return;
    QLabel* label = navigator_label(key);
    style_navigator_label(label, inside ? QStringLiteral("row_hover") : QStringLiteral("bg_card"),
                          QStringLiteral("text_secondary"), false);
}

// Gives nullptr for a key outside the table; hover_label passes only keys that build_navigator
// registered.
QLabel* SettingsView::navigator_label(const QString& key) const {
    for (const auto& [k, label] : m_labels)
        if (k == key)
            return label;
    return nullptr;
}

QWidget* SettingsView::section_frame(const QString& key) const {
    const auto it = m_frames.find(key);
    return it == m_frames.end() ? nullptr : it->second;
}

QStringList SettingsView::section_keys() const {
    QStringList keys;
    for (const auto& [key, label] : m_labels)
        keys << key;
    return keys;
}
