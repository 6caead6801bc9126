#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QSize>
#include <QStringList>

#include <functional>

class QFrame;
class QListWidget;
class QTimer;

// Size of the suggestion list for those texts under a field field_width
// pixels wide: as wide as the field, 7 pixels a character plus 20 for the
// longest text, and 350, whichever is widest, but at most 800; 20 pixels a
// row for at most 8 rows, plus 6.
QSize suggestion_popup_size(int field_width, const QStringList& texts);

// A one-line field that lists suggestions in a floating list under itself
// while the user types (from two characters on), and writes the chosen one
// into itself. The keyboard focus stays in the field: Down and Up move the
// selection, Return chooses, Escape closes the open list and only that
// (without a list it reaches the window: a dialog closes). The list closes
// 250 ms after the focus has left both the field and the list. After a
// choice, key releases are ignored for 100 ms.
//
// The suggestion source is called synchronously at each key release, or,
// with a fetch delay, once the text has changed and typing has paused that
// long; a source that raises is treated as one that found nothing. A
// selection handler that raises shows "Erreur" with its text; it may delete
// the field. The three delays run on timers of the field (tests fire them).
class AutocompleteEntry : public QLineEdit {
    Q_OBJECT
public:
    using SuggestionSource = std::function<QStringList(const QString&)>;
    using SelectHandler = std::function<void(const QString&)>;

    static constexpr int kMinChars = 2;
    static constexpr int kFocusCheckMs = 250;
    static constexpr int kChoicePauseMs = 100;

    // width: in characters.
    AutocompleteEntry(QWidget* parent, SuggestionSource fetch_suggestions, SelectHandler on_select = {},
                      int width = 30);
    ~AutocompleteEntry() override;

    void set_suggestion_source(SuggestionSource fetch_suggestions) { m_fetch = std::move(fetch_suggestions); }
    void set_on_select(SelectHandler on_select) { m_on_select = std::move(on_select); }

    // The list window while it is open, else nullptr; and its list.
    QWidget* popup() const { return m_popup; }
    QListWidget* listbox() const { return m_listbox; }
    // True during the pause that follows a choice.
    bool key_paused() const { return m_suppress_key; }

    // With a delay (ms), the source is asked only when the trimmed text
    // differs from the one last asked about, after that long without a
    // change (slow sources: the global search). 0, the default, asks at
    // every key release, as the screens' pickers do.
    void set_fetch_delay(int delay_ms);
    QTimer* fetch_timer() const { return m_fetch_timer; }
    // The focus check after the focus left, and the pause after a choice.
    QTimer* focus_check_timer() const { return m_focus_timer; }
    QTimer* choice_pause_timer() const { return m_pause_timer; }

    void close_popup();

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void on_key();
    void fetch(const QString& text);
    void fetch_pending();
    void show_popup(const QStringList& texts);
    void maybe_close();
    void move_selection(int step);
    bool choose_selected();
    void select_item(const QString& text);

    SuggestionSource m_fetch;
    SelectHandler m_on_select;
    int m_width_chars;
    QPointer<QFrame> m_popup;
    QListWidget* m_listbox = nullptr;
    bool m_updating = false;
    bool m_suppress_key = false;
    QTimer* m_fetch_timer;
    QTimer* m_focus_timer;
    QTimer* m_pause_timer;
    // The text the source last answered for, while a fetch delay is set.
    QString m_fetched_text;
};
