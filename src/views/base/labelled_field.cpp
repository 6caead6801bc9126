/*
 * Builds a labelled form field in two neighbouring grid cells and opens each combo box's list wide
 * enough for its entries. create_label_entry takes the parent's grid, creating it on first use,
 * makes the label and one of three kinds of box, then places both. Combo boxes also get a
 * PopupWidth helper, which waits for the list to open, measures the entries and keeps that width
 * until they change. One-line boxes go through create_entry and set_entry_text, so their text
 * starts in view.
 */
#include "views/base/labelled_field.h"

#include "views/base/labels.h"
#include "views/base/style.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextDocument>
#include <QtMath>

#include <optional>
#include <stdexcept>

namespace {

QGridLayout* grid_of(QWidget* parent) {
    // The new grid installs itself as the parent's layout, so the next field added to the same
    // parent finds it here and joins it.
    if (!parent->layout()) {
        auto* grid = new QGridLayout(parent);
        // 5 pixels beside and 3 above and below every cell.
        grid->setContentsMargins(5, 3, 5, 3);
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(6);
        return grid;
    }
    if (auto* grid = qobject_cast<QGridLayout*>(parent->layout()))
        return grid;
    throw std::invalid_argument("create_label_entry: the parent is laid out other than by a grid");
}

// Widens the open list of one combo box to its longest entry, measured
// when the list opens and only after the entries changed. The list keeps
// its left edge under the box unless that would push it off the screen.
class PopupWidth : public QObject {
public:
    explicit PopupWidth(QComboBox* combo)
        : QObject(combo)
        , m_combo(combo) {
        // The list opens in a popup window of its own, separate from the combo box: that window
        // receives the Show event and is the one to resize.
        combo->view()->window()->installEventFilter(this);
        // A change only forgets the width. Filling a box with many entries thus costs no measuring
        // until the list is opened.
        const auto dirty = [this] { m_width.reset(); };
        QAbstractItemModel* m = combo->model();
        connect(m, &QAbstractItemModel::rowsInserted, this, dirty);
        connect(m, &QAbstractItemModel::rowsRemoved, this, dirty);
        connect(m, &QAbstractItemModel::dataChanged, this, dirty);
        connect(m, &QAbstractItemModel::modelReset, this, dirty);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The combo box has already given the popup its place and size when this event comes, so
        // widening here is not overwritten. The event itself goes on to the popup.
        if (event->type() == QEvent::Show)
            widen(static_cast<QWidget*>(watched));
        return false;
    }

private:
    int needed_width() {
        if (!m_width) {
            QAbstractItemView* view = m_combo->view();
            const QFontMetrics fm(view->font());
            int widest = 0;
            for (int i = 0; i < m_combo->count(); ++i)
                widest = std::max(widest, fm.horizontalAdvance(m_combo->itemText(i)));
            // An item's margins, the list's frame, and a scroll bar when the
            // list holds more entries than it shows.
            const QStyle* style = view->style();
            // With a focus margin of 2 and a frame of 1, a widest entry of 200 pixels gives 200 +
            // 2 * (2 + 4) + 2 * (1 + 1) = 216, before any scroll bar.
            int width = widest + 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin) + 4) +
                        2 * (view->frameWidth() + 1);
            if (m_combo->count() > m_combo->maxVisibleItems())
                width += style->pixelMetric(QStyle::PM_ScrollBarExtent);
            m_width = width;
        }
        return *m_width;
    }

    void widen(QWidget* popup) {
        const int width = needed_width();
        // A list that is already wide enough keeps the geometry the combo box chose.
        if (popup->width() >= width)
            return;
        QRect rect = popup->geometry();
        rect.setWidth(width);
        if (const QScreen* screen = m_combo->screen()) {
            // On a screen spanning 0 to 1919, a list at 1800 that needs 300 pixels would end at
            // 2099: it moves left to start at 1620. One of 2000 pixels would then start at -80, so
            // it is brought back to 0 and cut to 1920. The left edge is checked after the right
            // one, so it wins when both cannot fit.
            const QRect area = screen->availableGeometry();
            if (rect.right() > area.right())
                rect.moveRight(area.right());
            if (rect.left() < area.left())
                rect.moveLeft(area.left());
            rect.setWidth(std::min(rect.width(), area.width()));
        }
        popup->setGeometry(rect);
    }

    QComboBox* m_combo;
    std::optional<int> m_width;
};

} // namespace

void fit_popup_width(QComboBox* combo) {
    static constexpr const char* kFitted = "calvenor_popup_fitted";
    if (!combo || combo->property(kFitted).toBool())
        return;
    // The mark makes a second call on the same box do nothing, where it would otherwise add
    // another event filter and another set of connections.
    combo->setProperty(kFitted, true);
    // Not kept anywhere: the combo box is its parent and deletes it.
    new PopupWidth(combo);
}

// This accessor and the two below give nullptr when the field is of another kind, so a caller must
// know the entry_type it asked for or test the result.
QLineEdit* LabelEntry::line_edit() const {
    return qobject_cast<QLineEdit*>(field);
}
QComboBox* LabelEntry::combo() const {
    return qobject_cast<QComboBox*>(field);
}
QPlainTextEdit* LabelEntry::text_edit() const {
    return qobject_cast<QPlainTextEdit*>(field);
}

LabelEntry create_label_entry(QWidget* parent, const QString& label_text, int row, int col, int width,
                              const QString& default_value, bool readonly, const QString& entry_type) {
    // Asked for before any widget is made: when it throws, no stray label or box is left in the
    // parent.
    QGridLayout* grid = grid_of(parent);
    QLabel* label = create_text_label(parent, label_text);
    QWidget* field = nullptr;
    if (entry_type == QLatin1String("text")) {
        auto* text = new QPlainTextEdit(parent);
        text->setFont(app_font(10));
        text->setFrameShape(QFrame::Box);
        text->setLineWidth(1);
        // The fixed height is four lines plus the frame and the document's margin, each counted
        // twice. With 16-pixel lines, a frame of 1 and a margin of 4 that is 64 + 2 + 8 = 74.
        const int lines_h = QFontMetrics(text->font()).lineSpacing() * 4;
        text->setFixedHeight(lines_h + 2 * text->frameWidth() +
                             qCeil(2 * text->document()->documentMargin()));
        set_width_chars(text, width);
        if (!default_value.isEmpty())
            text->setPlainText(default_value);
        text->setReadOnly(readonly);
        text->setTabChangesFocus(true);
        field = text;
    } else if (entry_type == QLatin1String("combo")) {
        auto* combo = new QComboBox(parent);
        combo->setFont(app_font(10));
        combo->setEditable(!readonly);
        set_width_chars(combo, width - 2);
        // May come before the entries: nothing is measured until the list opens, and later
        // additions reset the width.
        fit_popup_width(combo);
        if (!default_value.isEmpty()) {
            // A choice-only box shows only what its list holds.
            if (readonly && combo->findText(default_value) < 0)
                combo->addItem(default_value);
            // An editable box takes the text whether listed or not; a choice-only one selects the
            // entry that matches it.
            combo->setCurrentText(default_value);
        }
        field = combo;
    } else {
        QLineEdit* line = create_entry(parent, width, default_value);
        line->setReadOnly(readonly);
        field = line;
    }
    grid->addWidget(label, row, col, Qt::AlignLeft | Qt::AlignVCenter);
    // Without an alignment the field fills its cell, while the label keeps its own size at the
    // left.
    grid->addWidget(field, row, col + 1);
    return {label, field};
}

QLineEdit* create_entry(QWidget* parent, int width_chars, const QString& text) {
    auto* line = new QLineEdit(parent);
    line->setFont(app_font(10));
    set_width_chars(line, width_chars);
    set_entry_text(line, text);
    return line;
}

void set_entry_text(QLineEdit* box, const QString& text) {
    box->setText(text);
    box->setCursorPosition(0);
}
