#pragma once

#include "views/base/striped_list.h"

#include <QSplitter>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QTreeWidget;
class QVBoxLayout;

// The shape the list screens share (patients, consultations, prescriptions,
// documents, invoices): a striped list on the left and, on the right, a
// panel that holds one thing at a time, the centred hint or a form.

struct ListPanelLayout {
    std::vector<ListColumn> columns;
    int list_rows = 20;
    int list_width = 520;
    int list_minimum = 300;
    int panel_width = 450;
    int panel_minimum = 300;
    // What the panel shows when it holds no form.
    QString hint;
};

// One row of the list: the record's identifier, kept with the row, and the
// texts of its cells.
struct ListRow {
    qint64 id = 0;
    QStringList values;
    QStringList tags;
};

// A horizontal split pane with a flat 4-pixel sash in the border colour.
class ListPanel : public QSplitter {
    Q_OBJECT
public:
    ListPanel(QWidget* parent, ListPanelLayout layout);

    QTreeWidget* list() const { return m_list; }
    QWidget* panel() const { return m_panel; }

    // Empties the list and fills it with the rows, in order, painting once.
    void set_rows(const std::vector<ListRow>& rows);
    int row_count() const;
    // The identifier of the highlighted row, or nothing.
    std::optional<qint64> selected_id() const;
    // Runs for each selection of a row, with its identifier (never for an
    // emptied selection); failures are shown in an "Erreur" box.
    void on_select(std::function<void(qint64 id)> handler);

    // The panel shows the hint, or content alone: what it held before is
    // discarded. That may be the form whose own button runs this very call:
    // it is hidden now and deleted once the event that runs it returns.
    // When what goes held the keyboard focus, the focus stays in the screen:
    // on the new content's button of the same caption (the same action on
    // the stored record), else its first tab stop, else the list.
    // Content opens with at least the layout's panel width, a form with the
    // room its fields need (TableForm::sizeHint), taken from the list down
    // to its minimum; the hint leaves the sash where it is.
    void show_hint();
    void show_content(QWidget* content);
    // The hint label while the hint shows, else nullptr.
    QLabel* hint() const { return m_hint; }
    QWidget* content() const { return m_content; }
    // The content when it is a T, else nullptr.
    template <class T> T* content_as() const { return qobject_cast<T*>(m_content); }

private:
    // Gives the focus to the content's button of that caption, else to its
    // first tab stop, else to the list.
    void take_focus(const QString& caption);
    // The list's width with every column in view at its full width.
    int columns_width(const std::vector<ListColumn>& columns) const;
    // Widens the panel to wanted pixels when it is narrower, the list
    // keeping at least its minimum.
    void make_room(int wanted);
    // Puts content in the panel in place of what it held.
    void place(QWidget* content);

    QTreeWidget* m_list = nullptr;
    QWidget* m_panel = nullptr;
    QVBoxLayout* m_panel_layout = nullptr;
    QWidget* m_content = nullptr;
    QLabel* m_hint = nullptr;
    QString m_hint_text;
    int m_panel_width = 0;
};

// The header row of a list screen: its title in the screens' 18-point bold
// style at the left, the buttons at the right in the order given.
QHBoxLayout* create_screen_header(QWidget* parent, const QString& title,
                                  std::initializer_list<QWidget*> buttons);
