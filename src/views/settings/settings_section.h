#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QLineEdit;
class QVBoxLayout;
class QLabel;
class QWidget;
class SettingsView;

// Every setting as read once by the settings screen: key to stored text.
using SettingsMap = QMap<QString, QString>;

// One part of a settings section: it builds its cards into the section's
// frame, fills them from the settings the screen read once, and owns the
// actions of its buttons. A section may be made of several parts, built
// and loaded in the order of the section table.
class SettingsSection : public QObject {
    Q_OBJECT
public:
    explicit SettingsSection(SettingsView& view);

    // Builds the part's widgets into frame, whose layout is a QVBoxLayout.
    virtual void build(QWidget* frame) = 0;
    // Fills the widgets from the settings and reloads the part's lists.
    virtual void load(const SettingsMap& settings);
    // Runs at every display of the section by the navigator.
    virtual void shown();

protected:
    SettingsView& view() const { return m_view; }

private:
    SettingsView& m_view;
};

// A titled card placed in the section frame with 10 pixels around it;
// returns the card's content frame, laid out as a column (card_column).
QFrame* add_section_card(QWidget* frame, const QString& title);
// The content frame of the card last added to the section frame, for a
// part that continues the card of the part before it; nullptr when none.
QFrame* last_section_card(QWidget* frame);
// The column of a card's content frame, 6 pixels between its lines.
QVBoxLayout* card_column(const QFrame* card);

// A line of a form of one-line boxes: the setting it edits and its label.
struct BoxRow {
    const char* key;
    const char* label;
};
QStringList box_keys(const std::vector<BoxRow>& rows);
// The rows as a grid inside parent (add_box_row), each box registered in
// entries under its key; rows may follow in the returned grid.
QGridLayout* add_box_rows(QWidget* parent, const std::vector<BoxRow>& rows, int label_chars, int box_chars,
                          std::map<QString, QLineEdit*>& entries);

// A row of a settings form: the label (9 pt, text_secondary, label_chars
// wide) in column 0 of the grid and a one-line box (10 pt, box_chars wide)
// in column 1.
QLineEdit* add_box_row(QGridLayout* grid, int row, const QString& label, int label_chars, int box_chars);

// Gives a box or choice the width of n characters of its font, which the
// layouts keep instead of stretching it.
void fix_width_chars(QWidget* box, int n);

// The stored text of key, or fallback when the key has no row (a stored
// empty text stays empty).
QString setting_or(const SettingsMap& settings, const QString& key, const QString& fallback);

// Shows the choice that text names, whatever its letter case ("portrait"
// shows "Portrait"); a text that names none of the choices is shown as it
// is (added to a read-only box's choices), so that a save keeps it unless
// another is chosen.
void fill_choice(QComboBox* box, const QString& text);
// Ticked exactly when the stored text is "1".
void fill_switch(QCheckBox* box, const QString& stored);
