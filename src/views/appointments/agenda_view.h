#pragma once

#include "core/record.h"
#include "rules/agenda_rules.h"
#include "views/base/base_view.h"

#include <QDate>
#include <QString>

#include <map>
#include <optional>

class AppointmentFields;
class QLabel;
class QScrollArea;
class RoundedButton;

// The agenda: one day as a column of time slots, one week as seven
// columns, or one month as a calendar grid, with the appointment form laid
// over the right of the calendar area to book, edit and delete.
class AppointmentsView : public BaseView {
    Q_OBJECT
public:
    AppointmentsView(QWidget* parent, AppContext* app);

    // Rebuilds the view of the current mode and date; the form closes. The
    // shell's refresh right after construction finds the view just built
    // and loads nothing again.
    void refresh() override;
    void load_view();

    void set_mode(agenda_rules::Mode mode);
    void prev();
    void next();
    void today();
    void goto_day(const QDate& date);
    void new_appointment();
    // Opens the form: for the stored appointment when it has an id, else
    // an empty one at the default time (or "08:00").
    void show_inline_form(const db::Record& appointment = {}, const QString& default_time = QString());
    void hide_form();

    // The form's actions.
    void save_form();
    void delete_form();

    QDate current_date() const { return m_current_date; }
    agenda_rules::Mode view_mode() const { return m_mode; }
    QLabel* date_heading() const { return m_heading; }
    RoundedButton* mode_button(agenda_rules::Mode mode) const { return m_mode_buttons.at(mode); }
    QWidget* calendar_area() const { return m_area; }
    // The view now built inside the calendar area.
    QWidget* calendar() const { return m_calendar; }
    // The open form's panel and fields, or nullptr.
    QWidget* form_panel() const { return m_form_panel; }
    AppointmentFields* form_fields() const { return m_fields; }
    std::optional<qint64> form_appointment_id() const { return m_form_id; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_ui();
    void restyle_mode_buttons();
    QWidget* build_day_view();
    QWidget* build_week_view();
    QWidget* build_month_view();
    void place_form();

    QDate m_current_date;
    agenda_rules::Mode m_mode = agenda_rules::Mode::Day;
    bool m_just_built = false;
    QLabel* m_heading = nullptr;
    std::map<agenda_rules::Mode, RoundedButton*> m_mode_buttons;
    QWidget* m_area = nullptr;
    QWidget* m_calendar = nullptr;
    QWidget* m_form_panel = nullptr;
    AppointmentFields* m_fields = nullptr;
    std::optional<qint64> m_form_id;
};
