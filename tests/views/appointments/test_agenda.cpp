/*
 * Drives the appointments screen and its dialog as a user would, with clicks, keys and typed text,
 * then checks both what is drawn and what the database holds. Most tests store appointments
 * directly, reload the view, find the drawn frames by object name, and act on them. Answers to
 * confirmation prompts are queued with answer() before the click that raises them, and the prompts
 * shown are read back afterwards. The expected dates and headings rest on today being Wednesday 10
 * June 2026, until a test sets another clock.
 */
#include "database/database.h"
#include "support/screen_fixture.h"
#include "support/store_faults.h"
#include "utils/clock.h"
#include "views/appointments/agenda_view.h"
#include "views/appointments/appointment_dialog.h"
#include "views/appointments/appointment_form.h"
#include "views/base/autocomplete_entry.h"
#include "views/base/rounded_button.h"
#include "views/base/styled_buttons.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextDocument>

namespace {

using prompt::Answer;
using prompt::Kind;
namespace ar = agenda_rules;

// Returns the new patient's id, which the form later expects in parentheses after the name.
qint64 add_patient(const QString& last, const QString& first) {
    return db::save_patient(db::Record{{"last_name", last}, {"first_name", first}});
}

// The patient, date and start given as arguments replace the same fields in extra. Without an end
// time the appointment ends when it starts, which is why some expected texts below read
// 10:00-10:00.
qint64 add_appointment(qint64 patient, const QString& date, const QString& start, db::Record extra = {}) {
    extra.set("patient_id", patient);
    extra.set("appointment_date", date);
    extra.set("start_time", start);
    if (!extra.contains(u"end_time"))
        extra.set("end_time", start);
    return db::save_appointment(extra);
}

// Reads the row straight from the table and not through the view, so the result shows what was
// really stored. It is empty once the appointment is deleted.
std::optional<db::Record> stored(qint64 id) {
    db::Connection conn(db::Access::Read);
    return conn.query_one("SELECT * FROM appointments WHERE id = ?1", {id});
}

qint64 appointment_count() {
    db::Connection conn(db::Access::Read);
    return conn.scalar("SELECT COUNT(*) FROM appointments").to_int();
}

// Fails on null instead of crashing, so callers can pass the result of a search directly:
// frames(...).value(0) is null when nothing was found. The ASSERT ends this function only, and the
// calling test goes on.
void click_widget(QWidget* w) {
    ASSERT_TRUE(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Gives the agenda tests one stored patient, a known window size, and searches that go by what is
// on screen.
class AgendaScreen : public ScreenTest<AppointmentsView> {
protected:
    // The base class comes first because the window and the database are used right after it. The
    // size is fixed and the events are processed so that the layout has settled before a test
    // measures positions or widths.
    void SetUp() override {
        ScreenTest::SetUp();
        m_patient = add_patient("Dupont", "Marie");
        window().resize(1200, 750);
        process_events();
    }

    // Looks inside the calendar only, so widgets of the form are not counted. Frames explicitly
    // hidden are left out. Call it again after a reload rather than keep the old pointers, since
    // the calendar may have been rebuilt.
    QList<QFrame*> frames(const char* name) const {
        QList<QFrame*> out;
        for (QFrame* f : view()->calendar()->findChildren<QFrame*>(QString::fromLatin1(name)))
            if (!f->isHidden())
                out << f;
        return out;
    }
    // Finds a slot by the time kept in its "slot" property. Null means that the slot is taken or
    // lies outside the working day, and tests use that as a result.
    QFrame* free_slot(const QString& time) const {
        for (QFrame* f : frames("agenda_free"))
            if (f->property("slot").toString() == time)
                return f;
        return nullptr;
    }
    // Takes the first label in each block, in the order in which the frames are found. The text
    // keeps its leading blanks.
    QStringList block_texts() const {
        QStringList out;
        for (QFrame* f : frames("agenda_block"))
            out << f->findChild<QLabel*>()->text();
        return out;
    }
    QString count_text() const { return view()->calendar()->findChild<QLabel*>("agenda_count")->text(); }
    AppointmentFields* fields() const { return view()->form_fields(); }
    // Needs an open form, since it searches the panel without testing for null. The text must
    // match exactly. A null result tells that the button is not offered.
    RoundedButton* form_button(const QString& text) const {
        for (auto* b : view()->form_panel()->findChildren<RoundedButton*>())
            if (b->text() == text && !b->isHidden())
                return b;
        return nullptr;
    }
    // Searches the whole view, an open form included, so the text has to be one that the form does
    // not use too.
    RoundedButton* nav_button(const QString& text) const {
        for (auto* b : view()->findChildren<RoundedButton*>())
            if (b->text() == text && !b->isHidden())
                return b;
        return nullptr;
    }
    // Appointments stored behind the view's back appear only after this. The events are processed
    // so that the rebuilt widgets are laid out before they are searched.
    void reload() {
        view()->refresh();
        process_events();
    }
    QString band_text() const { return view()->form_panel()->findChild<QLabel*>("agenda_form_band")->text(); }

    // Id of the patient added in SetUp. The database assigns it, so tests build the entry text
    // from it instead of writing a number.
    qint64 m_patient = 0;
};

TEST_F(AgendaScreen, OpensOnTodaysDayWithTheSettingsSlots) {
    EXPECT_EQ(view()->view_mode(), ar::Mode::Day);
    EXPECT_EQ(view()->date_heading()->text(), "Mercredi 10 Juin 2026");
    // Nine hours of 15 minutes each: 540 / 15 = 36.
    EXPECT_EQ(frames("agenda_free").size(), 36); // 08:00 to 16:45
    EXPECT_TRUE(free_slot("16:45"));
    EXPECT_FALSE(free_slot("17:00"));
    EXPECT_EQ(count_text(), "0 rendez-vous");
    // The active mode is recognised by its colours: its button has the primary style and the
    // others the secondary one.
    EXPECT_EQ(view()->mode_button(ar::Mode::Day)->colors().bg, button_style("primary").colors.bg);
    EXPECT_EQ(view()->mode_button(ar::Mode::Week)->colors().bg, button_style("secondary").colors.bg);
}

TEST_F(AgendaScreen, UnusableSlotSettingsStillGiveADay) {
    // A duration of 0 would never move on to the next slot, and "8h" is not a time. Both must give
    // way to defaults, which is why the count below is again 36.
    db::set_setting("slot_duration", "0");
    db::set_setting("work_start", "8h");
    reload();
    EXPECT_EQ(frames("agenda_free").size(), 36);
    db::set_setting("slot_duration", "20");
    db::set_setting("work_start", "08:00");
    db::set_setting("work_end", "12:00");
    reload();
    // From 08:00 to 12:00 is 240 minutes, so slots of 20 minutes make 12 and the last starts at
    // 11:40.
    EXPECT_EQ(frames("agenda_free").size(), 12);
    EXPECT_TRUE(free_slot("11:40"));
}

TEST_F(AgendaScreen, BookingInAFreeSlotStoresAndDrawsTheAppointment) {
    click_widget(free_slot("10:00"));
    ASSERT_TRUE(fields());
    EXPECT_EQ(band_text(), "Nouveau RDV");
    EXPECT_FALSE(form_button("Supprimer"));
    // The date comes from the day shown and the time from the slot clicked. The duration is that
    // of one slot.
    EXPECT_EQ(fields()->date_entry()->text(), "2026-06-10");
    EXPECT_EQ(fields()->time_entry()->text(), "10:00");
    EXPECT_EQ(fields()->duration_entry()->text(), "15");
    EXPECT_EQ(fields()->status_box()->currentText(), "Planifie");
    const db::Records types = db::get_appointment_types();
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(fields()->type_box()->currentText(), types.front().text(u"name"));
    // The form lies over the right 45 % of the calendar area.
    const QRect area = view()->calendar_area()->rect();
    // The panel starts at 55 % of the width, with one pixel allowed for rounding.
    EXPECT_NEAR(view()->form_panel()->geometry().left(), area.width() * 0.55, 1);
    EXPECT_EQ(view()->form_panel()->height(), area.height());

    // The patient is identified by the number in parentheses. The name alone is refused, as
    // RefusedInputKeepsTheFormAndStoresNothing shows.
    fields()->patient_entry()->setText(QStringLiteral("Dupont Marie (%1)").arg(m_patient));
    fields()->reason_entry()->setText("  Fievre ");
    click(form_button("Enregistrer"));
    process_events();
    EXPECT_TRUE(prompts().empty());
    EXPECT_FALSE(view()->form_panel());
    const db::Records day = db::get_appointments("2026-06-10");
    ASSERT_EQ(day.size(), 1u);
    // The stored record differs from what was typed: the end is derived as 10:00 + 15 minutes, the
    // reason loses its outer blanks, the label "Planifie" becomes "scheduled", and the colour is
    // taken from the appointment type.
    EXPECT_EQ(day[0].text(u"start_time"), "10:00");
    EXPECT_EQ(day[0].text(u"end_time"), "10:15");
    EXPECT_EQ(day[0].text(u"reason"), "Fievre");
    EXPECT_EQ(day[0].text(u"status"), "scheduled");
    EXPECT_EQ(day[0].text(u"color"), types.front().text(u"color"));
    EXPECT_FALSE(free_slot("10:00"));
    EXPECT_EQ(block_texts(),
              QStringList{"  Marie Dupont | 10:00-10:15 | " + types.front().text(u"name") + " - Fievre"});
    EXPECT_EQ(count_text(), "1 rendez-vous");
}

TEST_F(AgendaScreen, AKeyboardSaveLeavesTheFocusInTheAgenda) {
    window().activateWindow();
    // Keyboard focus exists only in an active window, so the checks on hasFocus and focusWidget
    // would mean nothing before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    click_widget(free_slot("10:00"));
    ASSERT_TRUE(fields());
    fields()->patient_entry()->setText(QStringLiteral("Dupont Marie (%1)").arg(m_patient));
    RoundedButton* save = form_button("Enregistrer");
    save->setFocus();
    // Makes sure that Space will press the button. Otherwise the key could go elsewhere and the
    // test would check another path.
    ASSERT_TRUE(save->hasFocus());
    QTest::keyClick(save, Qt::Key_Space);
    process_events();
    ASSERT_EQ(appointment_count(), 1);
    EXPECT_FALSE(view()->form_panel());
    // The button that had the focus goes away with the form. The focus must then land inside the
    // calendar, or the next key press would act on some other part of the window.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    EXPECT_TRUE(view()->calendar()->isAncestorOf(focus)) << focus->metaObject()->className();
    // A second Space acts in the agenda: the day's first slot opens its form.
    QTest::keyClick(focus, Qt::Key_Space);
    process_events();
    EXPECT_EQ(window().current_view_name(), "appointments");
    ASSERT_TRUE(fields());
    // Only 10:00 was booked, so 08:00 is still free and is the slot that takes the key.
    EXPECT_EQ(fields()->time_entry()->text(), "08:00");
}

TEST_F(AgendaScreen, AViewThatCannotBeRebuiltAfterTheSaveSaysTheAppointmentIsStored) {
    click_widget(free_slot("10:00"));
    fields()->patient_entry()->setText(QStringLiteral("Dupont Marie (%1)").arg(m_patient));
    {
        // Lets the save go through and makes the database look busy for the reload that follows.
        // The braces end it before the checks below, which need the database themselves.
        BusyAfterFirstWrite busy;
        click(form_button("Enregistrer"));
        process_events();
    }
    // The save succeeded although an error was shown, and the message has to say so, or the user
    // would enter the appointment again.
    EXPECT_EQ(appointment_count(), 1);
    ASSERT_EQ(prompt_titles(), QStringList{"Erreur"});
    EXPECT_TRUE(prompts()[0].text.startsWith(
        "Les donnees ont bien ete enregistrees, mais l'affichage n'a pas pu etre recharge.\n\n"
        "La base de donnees est occupee ou verrouillee par un autre poste : reessayez dans un instant."))
        << prompts()[0].text.toStdString();
    // The form is closed: nothing can store the appointment a second time.
    EXPECT_FALSE(view()->form_panel());
}

TEST_F(AgendaScreen, AViewThatCannotBeRebuiltAfterTheDeleteSaysTheAppointmentIsGone) {
    const qint64 id = add_appointment(m_patient, "2026-06-10", "09:00");
    reload();
    click_widget(frames("agenda_block").value(0));
    ASSERT_TRUE(view()->form_panel());
    // Queued before the click, because the confirmation is answered while the click is still being
    // handled.
    answer({Answer::Yes});
    {
        BusyAfterFirstWrite busy;
        click(form_button("Supprimer"));
        process_events();
        // Proves that the database really turned something away after the delete. Without it the
        // test could pass with no fault having occurred.
        ASSERT_GT(busy.refused(), 0);
    }
    EXPECT_FALSE(stored(id));
    // The order matters: the question comes before the delete, the error after it.
    ASSERT_EQ(prompt_titles(), (QStringList{"Confirmer", "Erreur"}));
    EXPECT_TRUE(prompts()[1].text.startsWith(
        "Les donnees ont bien ete enregistrees, mais l'affichage n'a pas pu etre recharge.\n\n"
        "La base de donnees est occupee ou verrouillee par un autre poste : reessayez dans un instant."))
        << prompts()[1].text.toStdString();
    // The form of the deleted appointment is closed.
    EXPECT_FALSE(view()->form_panel());
}

TEST_F(AgendaScreen, SharedRowsOffSlotTimesAndLongAppointments) {
    const qint64 other = add_patient("Benali", "Karim");
    add_appointment(m_patient, "2026-06-10", "10:00", {{"color", "#111111"}});
    add_appointment(other, "2026-06-10", "10:00", {{"color", "#222222"}});
    add_appointment(m_patient, "2026-06-10", "08:05");
    // Starts at 08:00 like the row that already has to hold 08:05, and lasts two slots. It tests
    // both sharing a row and not spilling into 08:15.
    add_appointment(m_patient, "2026-06-10", "08:00", {{"duration", 30}, {"end_time", "08:30"}});
    add_appointment(m_patient, "2026-06-11", "09:00"); // another day
    reload();
    const QList<QFrame*> blocks = frames("agenda_block");
    ASSERT_EQ(blocks.size(), 4); // 08:05 too, in the 08:00 row
    EXPECT_EQ(count_text(), "4 rendez-vous");
    EXPECT_FALSE(free_slot("08:00"));
    EXPECT_TRUE(free_slot("08:15")); // the 30 minutes fill one row only
    // The two at 10:00 share their row, half each.
    QList<QFrame*> ten;
    for (QFrame* b : blocks)
        if (b->findChild<QLabel*>()->text().contains("10:00"))
            ten << b;
    // The blocks at 08:00 and 08:05 do not contain "10:00", so exactly the two sharing that row
    // are left.
    ASSERT_EQ(ten.size(), 2);
    EXPECT_EQ(ten[0]->y(), ten[1]->y());
    // Two pixels are allowed because an odd width cannot be split evenly. The next check rules out
    // two blocks that are equal but squeezed.
    EXPECT_NEAR(ten[0]->width(), ten[1]->width(), 2);
    EXPECT_GT(ten[0]->width(), 200);
    // A click on the block's text opens it too.
    QTest::mouseClick(ten[1]->findChild<QLabel*>(), Qt::LeftButton);
    ASSERT_TRUE(fields());
    EXPECT_EQ(band_text(), "Modifier RDV");
    // The second block belongs to the patient booked second at that time, so each click opens its
    // own appointment and not the first of the row.
    EXPECT_EQ(fields()->patient_entry()->text(), QStringLiteral("Benali Karim (%1)").arg(other));
    // Free slots book at their own time, the day shown; Space on one that
    // Tab reached does as a click.
    QTest::keyClick(free_slot("08:15"), Qt::Key_Space);
    // The form for editing was still open. Choosing a free slot replaces it with an empty one
    // without asking.
    EXPECT_EQ(band_text(), "Nouveau RDV");
    EXPECT_EQ(fields()->time_entry()->text(), "08:15");
}

TEST_F(AgendaScreen, EveryAppointmentStandsInTheRowOfTheSlotHoldingItsStart) {
    const qint64 other = add_patient("Benali", "Karim");
    struct Case {
        const char* start;
        qint64 patient;
        const char* row;
    };
    // A slot holds the starts from its own time up to the next slot. 10:14 is thus still in 10:00,
    // and 16:59 in 16:45, which ends at 17:00.
    const Case cases[] = {
        {"08:05", m_patient, "08:00"},                                // off the grid
        {"08:00", other, "08:00"},                                    // shares the row with it
        {"10:14", m_patient, "10:00"}, {"16:59", m_patient, "16:45"}, // the last slot
        {"07:30", m_patient, "07:30"},                                // before the day: a row of its own
        {"18:20", m_patient, "18:20"},                                // after it
    };
    for (const Case& c : cases)
        add_appointment(c.patient, "2026-06-10", c.start);
    reload();
    EXPECT_EQ(count_text(), "6 rendez-vous");
    ASSERT_EQ(frames("agenda_block").size(), 6);
    // Finds the time written beside a row. Labels inside a ClickArea are passed over, because they
    // belong to something clickable and not to the time column.
    const auto row_label = [&](const QString& time) -> QLabel* {
        for (QLabel* l : view()->calendar()->findChildren<QLabel*>())
            if (l->text() == time && !l->parentWidget()->inherits("ClickArea"))
                return l;
        return nullptr;
    };
    QList<int> row_tops;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        QFrame* block = nullptr;
        // The bar before the time and the dash after it tie the match to the start time, so an end
        // time cannot be mistaken for it.
        for (QFrame* b : frames("agenda_block"))
            if (b->findChild<QLabel*>()->text().contains(QStringLiteral("| %1-").arg(c.start)))
                block = b;
        ASSERT_TRUE(block);
        QLabel* label = row_label(c.row);
        ASSERT_TRUE(label);
        // y() is relative to each widget's own parent, so both centres are converted to calendar
        // coordinates before they are compared.
        const QPoint block_centre = block->mapTo(view()->calendar(), block->rect().center());
        const QPoint label_centre = label->mapTo(view()->calendar(), label->rect().center());
        EXPECT_NEAR(block_centre.y(), label_centre.y(), 2);
        EXPECT_LT(label_centre.x(), block_centre.x());
        EXPECT_FALSE(free_slot(c.row));
    }
    // The rows go down in time order: 07:30 above 08:00, 18:20 below 16:45.
    EXPECT_LT(row_label("07:30")->y(), row_label("08:00")->y());
    EXPECT_GT(row_label("18:20")->y(), row_label("16:45")->y());
    // The six appointments take three slots of the grid: 08:00, 10:00 and 16:45. The rows at 07:30
    // and 18:20 are extra and use up none.
    EXPECT_EQ(frames("agenda_free").size(), 36 - 3);
}

TEST_F(AgendaScreen, BlocksThatShareARowShowTheirWholeTextAsPlainTooltip) {
    // The name and the reason further down contain markup that Qt would interpret in a tooltip. It
    // has to be shown as the characters typed.
    const qint64 other = add_patient("<b>Gras</b> & <i>Co</i>", "Amel");
    add_appointment(m_patient, "2026-06-10", "10:00", {{"reason", "Controle de la tension arterielle"}});
    add_appointment(other, "2026-06-10", "10:00", {{"appointment_type", "Suivi"}, {"reason", "<img src=x>"}});
    reload();
    const QList<QFrame*> blocks = frames("agenda_block");
    ASSERT_EQ(blocks.size(), 2);
    // What Qt shows of a tooltip: a rich one as its document reads.
    const auto shown = [](const QString& tooltip) {
        // Qt guesses whether a tooltip is rich text. Plain ones are compared as they are, the
        // others after rendering, so the test accepts either escaped HTML or plain text as long as
        // the user sees the right words.
        if (!Qt::mightBeRichText(tooltip))
            return tooltip;
        QTextDocument document;
        document.setHtml(tooltip);
        return document.toPlainText();
    };
    // No type and no end were given for this one, so the text shows "consultation" and an end
    // equal to the start.
    EXPECT_EQ(shown(blocks[0]->toolTip()),
              "Marie Dupont | 10:00-10:00 | consultation - Controle de la tension arterielle");
    EXPECT_EQ(shown(blocks[1]->toolTip()), "Amel <b>Gras</b> & <i>Co</i> | 10:00-10:00 | Suivi - <img src=x>");
    for (QFrame* block : blocks)
        EXPECT_EQ(shown(block->toolTip()), block->findChild<QLabel*>()->text().trimmed());
}

TEST_F(AgendaScreen, AWeekColumnEndsWithTheCountOfTheAppointmentsItCannotShow) {
    // 76 on Monday from 08:00, six on Tuesday, seven on Wednesday.
    for (int i = 0; i < 76; ++i)
        add_appointment(m_patient, "2026-06-08", ar::time_text(8 * 60 + 5 * i));
    for (int i = 0; i < 6; ++i)
        add_appointment(m_patient, "2026-06-09", ar::time_text(9 * 60 + 15 * i));
    for (int i = 0; i < 7; ++i)
        add_appointment(m_patient, "2026-06-10", ar::time_text(9 * 60 + 15 * i));
    // The 76 on Monday are five minutes apart and run from 08:00 to 14:15, so they stay within one
    // day.
    click(view()->mode_button(ar::Mode::Week));
    process_events();
    const QList<QFrame*> columns = frames("agenda_week_day");
    ASSERT_EQ(columns.size(), 7);
    struct Case {
        int column;
        int blocks;
        const char* more; // nullptr: no count
    };
    // A column shows up to six blocks and counts the rest: 76 - 6 = 70 and 7 - 6 = 1. Exactly six
    // is the edge where no count may appear, and Thursday has nothing at all.
    const Case cases[] = {{0, 6, "+70"}, {1, 6, nullptr}, {2, 6, "+1"}, {3, 0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        QFrame* column = columns[c.column];
        // The search is limited to this column, since the other days use the same object names.
        const QList<QFrame*> blocks = column->findChildren<QFrame*>("agenda_block");
        EXPECT_EQ(blocks.size(), c.blocks);
        auto* more = column->findChild<QFrame*>("agenda_week_more");
        if (!c.more) {
            EXPECT_FALSE(more);
            continue;
        }
        ASSERT_TRUE(more);
        EXPECT_EQ(more->findChild<QLabel*>()->text(), c.more);
        EXPECT_FALSE(more->isHidden());
        // It ends the column, under the last block shown, and fits in it.
        EXPECT_GT(more->y(), blocks.last()->y());
        // Checked against the contents area of the column, so a count that is cut off at the
        // bottom fails even though it exists and is not hidden.
        EXPECT_LE(more->geometry().bottom(), column->contentsRect().bottom());
    }
    EXPECT_EQ(columns[0]->findChildren<QFrame*>("agenda_block").first()->findChild<QLabel*>()->text(),
              "08:00 Marie Dupont");

    // A click there opens that day, with all of its appointments.
    click_widget(columns[0]->findChild<QFrame*>("agenda_week_more"));
    process_events();
    EXPECT_EQ(view()->view_mode(), ar::Mode::Day);
    EXPECT_EQ(view()->current_date(), QDate(2026, 6, 8));
    EXPECT_EQ(view()->mode_button(ar::Mode::Day)->colors().bg, button_style("primary").colors.bg);
    // The limit of six belongs to the week. The day view draws all 76, even where several share a
    // row.
    EXPECT_EQ(frames("agenda_block").size(), 76);
    EXPECT_EQ(count_text(), "76 rendez-vous");
}

TEST_F(AgendaScreen, WeekShowsTheFirstSixOfEachDayFromMonday) {
    // 16:00 is stored first on purpose. The blocks must follow the start time and not the order of
    // storage, so 14:00 and 16:00 are the two left out of the eight.
    for (const char* t : {"16:00", "08:00", "09:00", "10:00", "11:00", "12:00", "13:00", "14:00"})
        add_appointment(m_patient, "2026-06-08", t);   // Monday
    add_appointment(m_patient, "2026-06-14", "09:00"); // Sunday
    add_appointment(m_patient, "2026-06-15", "09:00"); // next week
    click(view()->mode_button(ar::Mode::Week));
    process_events();
    EXPECT_EQ(view()->view_mode(), ar::Mode::Week);
    // The week containing Wednesday 10 June runs from Monday 8 to Sunday 14, so the appointment on
    // the 15th may not appear anywhere in it.
    EXPECT_EQ(view()->date_heading()->text(), "8/6 - 14/6/2026");
    EXPECT_EQ(view()->mode_button(ar::Mode::Week)->colors().bg, button_style("primary").colors.bg);
    const QList<QFrame*> columns = frames("agenda_week_day");
    ASSERT_EQ(columns.size(), 7);
    QStringList heads;
    for (QFrame* c : columns)
        heads << c->findChild<QLabel*>("agenda_week_head")->text();
    EXPECT_EQ(heads, (QStringList{"Lun 8", "Mar 9", "Mer 10", "Jeu 11", "Ven 12", "Sam 13", "Dim 14"}));
    QStringList monday;
    for (QFrame* b : columns[0]->findChildren<QFrame*>("agenda_block"))
        monday << b->findChild<QLabel*>()->text();
    EXPECT_EQ(monday, (QStringList{"08:00 Marie Dupont", "09:00 Marie Dupont", "10:00 Marie Dupont",
                                   "11:00 Marie Dupont", "12:00 Marie Dupont", "13:00 Marie Dupont"}));
    EXPECT_EQ(columns[6]->findChildren<QFrame*>("agenda_block").size(), 1);
    // Opens Sunday's appointment while the agenda is on Wednesday. The form must take its date
    // from the appointment and not from the day selected.
    click_widget(columns[6]->findChild<QFrame*>("agenda_block"));
    EXPECT_EQ(band_text(), "Modifier RDV");
    EXPECT_EQ(fields()->date_entry()->text(), "2026-06-14");
}

TEST_F(AgendaScreen, MonthStartingOnSundayAndACellOpeningItsDay) {
    add_appointment(m_patient, "2026-03-02", "09:00");
    add_appointment(m_patient, "2026-03-02", "10:00", {{"status", "cancelled"}});
    click(view()->mode_button(ar::Mode::Month));
    // Three steps back lead from June to March 2026, whose first day is a Sunday.
    for (int i = 0; i < 3; ++i)
        click(nav_button("<"));
    process_events();
    EXPECT_EQ(view()->date_heading()->text(), "Mars 2026");
    auto* grid = qobject_cast<QGridLayout*>(view()->calendar()->layout());
    ASSERT_TRUE(grid);
    // Returns null for a place in the grid that has no widget, which is how the days before the
    // 1st are recognised.
    const auto cell_at = [&](int row, int column) -> QFrame* {
        QLayoutItem* item = grid->itemAtPosition(row, column);
        return item ? qobject_cast<QFrame*>(item->widget()) : nullptr;
    };
    // Weeks start on Monday, so Sunday 1 March sits alone in the last column of the first week,
    // and Monday the 2nd opens the next row.
    ASSERT_TRUE(cell_at(1, 6));
    EXPECT_EQ(cell_at(1, 6)->property("date").toDate(), QDate(2026, 3, 1));
    for (int c = 0; c < 6; ++c)
        EXPECT_FALSE(cell_at(1, c)) << c;
    ASSERT_TRUE(cell_at(2, 0));
    EXPECT_EQ(cell_at(2, 0)->property("date").toDate(), QDate(2026, 3, 2));
    // The cancelled appointment is counted with the other one, hence 2. A day without appointments
    // has no count label at all.
    EXPECT_EQ(cell_at(2, 0)->findChild<QLabel*>("agenda_month_count")->text(), "2 RDV");
    EXPECT_FALSE(cell_at(2, 1)->findChild<QLabel*>("agenda_month_count"));
    EXPECT_EQ(frames("agenda_month_cell").size(), 31);

    QTest::mouseClick(cell_at(2, 0), Qt::LeftButton, {}, QPoint(10, 40));
    process_events();
    EXPECT_EQ(view()->view_mode(), ar::Mode::Day);
    EXPECT_EQ(view()->current_date(), QDate(2026, 3, 2));
    EXPECT_EQ(view()->date_heading()->text(), "Lundi 2 Mars 2026");
    EXPECT_EQ(view()->mode_button(ar::Mode::Day)->colors().bg, button_style("primary").colors.bg);
    EXPECT_EQ(view()->mode_button(ar::Mode::Month)->colors().bg, button_style("secondary").colors.bg);
    EXPECT_EQ(frames("agenda_block").size(), 2); // cancelled ones are drawn too
}

TEST_F(AgendaScreen, PrevAndNextAcrossMonthEnds) {
    // January 31 is the hard case, because February has no 31st. Moving a month forward has to
    // land on 1 February and not skip to March.
    utils::set_clock([] { return QDateTime(QDate(2026, 1, 31), QTime(9, 0)); });
    // Changing the clock does not move the view by itself. This button makes it take the new date.
    click(nav_button("Aujourd'hui"));
    click(view()->mode_button(ar::Mode::Month));
    click(nav_button(">"));
    EXPECT_EQ(view()->current_date(), QDate(2026, 2, 1));
    EXPECT_EQ(view()->date_heading()->text(), "Fevrier 2026");
    // Two steps back from February pass January and cross into the previous year.
    click(nav_button("<"));
    click(nav_button("<"));
    EXPECT_EQ(view()->date_heading()->text(), "Decembre 2025");
    utils::set_clock([] { return QDateTime(QDate(2026, 3, 15), QTime(9, 0)); });
    click(view()->mode_button(ar::Mode::Day));
    click(nav_button("Aujourd'hui"));
    // In day mode the same button moves by one day, from 15 to 16 March.
    click(nav_button(">"));
    EXPECT_EQ(view()->current_date(), QDate(2026, 3, 16));
    EXPECT_EQ(view()->view_mode(), ar::Mode::Day);
}

TEST_F(AgendaScreen, EditKeepsUnknownStatusAndInactiveTypeThenDeleteAsks) {
    // "rappel" is not among the statuses offered, and "Ancien type" is not an active type. The
    // form has to open such a record all the same.
    const qint64 id = add_appointment(m_patient, "2026-06-10", "09:00",
                                      {{"status", "rappel"},
                                       {"appointment_type", "Ancien type"},
                                       {"color", "#123456"},
                                       {"duration", 20},
                                       {"end_time", "09:20"}});
    reload();
    click_widget(frames("agenda_block").value(0));
    ASSERT_TRUE(fields());
    // No status is selected for an unknown value, while the old type is still shown in its box.
    // The two fields are treated differently.
    EXPECT_EQ(fields()->status_box()->currentIndex(), -1);
    EXPECT_EQ(fields()->type_box()->currentText(), "Ancien type");
    EXPECT_EQ(fields()->duration_entry()->text(), "20");
    fields()->reason_entry()->setText("Controle");
    click(form_button("Enregistrer"));
    process_events();
    const auto after = stored(id);
    ASSERT_TRUE(after);
    // Saving with no status selected stores "scheduled" in place of the old value. The type and
    // its own colour stay as they were.
    EXPECT_EQ(after->text(u"status"), "scheduled");
    EXPECT_EQ(after->text(u"appointment_type"), "Ancien type");
    EXPECT_EQ(after->text(u"color"), "#123456");
    EXPECT_EQ(after->text(u"reason"), "Controle");

    // The block is searched again because the save rebuilt the calendar.
    click_widget(frames("agenda_block").value(0));
    answer({Answer::No});
    click(form_button("Supprimer"));
    // One prompt in total also means that the save above raised none.
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].title, "Confirmer");
    EXPECT_EQ(prompts()[0].text, "Supprimer ce RDV ?");
    EXPECT_TRUE(stored(id));
    EXPECT_TRUE(view()->form_panel()); // a "Non" leaves the form open
    answer({Answer::Yes});
    click(form_button("Supprimer"));
    process_events();
    EXPECT_FALSE(stored(id));
    EXPECT_FALSE(view()->form_panel());
    EXPECT_EQ(count_text(), "0 rendez-vous");
}

TEST_F(AgendaScreen, EndTimeWrapsPastMidnightAndTypedFormsAreNormalised) {
    click(nav_button("+ Nouveau RDV"));
    // Opened from the button there is no slot to take a time from, and the form starts at 08:00.
    EXPECT_EQ(fields()->time_entry()->text(), "08:00");
    fields()->patient_entry()->setText(QStringLiteral("Dupont Marie (%1)").arg(m_patient));
    // Dates typed with slashes are read day first, so this is 11 June and not 6 November.
    fields()->date_entry()->setText("11/6/2026");
    fields()->time_entry()->setText("23:50");
    fields()->duration_entry()->setText("20");
    click(form_button("Enregistrer"));
    process_events();
    const db::Records next_day = db::get_appointments("2026-06-11");
    ASSERT_EQ(next_day.size(), 1u);
    // 23:50 is minute 1430, and 20 more make 1450. Less the 1440 of a full day, that leaves 10, or
    // 00:10. The appointment stays filed under its start date.
    EXPECT_EQ(next_day[0].text(u"end_time"), "00:10");
    click(nav_button("+ Nouveau RDV"));
    fields()->patient_entry()->setText(QStringLiteral("Dupont Marie (%1)").arg(m_patient));
    fields()->time_entry()->setText("9:00");
    click(form_button("Enregistrer"));
    process_events();
    EXPECT_EQ(block_texts().value(0).contains("09:00-09:15"), true); // found and drawn at its slot
}

TEST_F(AgendaScreen, RefusedInputKeepsTheFormAndStoresNothing) {
    click(nav_button("+ Nouveau RDV"));
    // Each step corrects the field refused before and spoils another one, so every message has a
    // single cause.
    fields()->patient_entry()->setText("Dupont Marie");
    click(form_button("Enregistrer"));
    fields()->patient_entry()->setText(QStringLiteral("Dupont Marie (%1)").arg(m_patient));
    fields()->duration_entry()->setText("un quart");
    click(form_button("Enregistrer"));
    // Ending before it starts, or not lasting at all.
    fields()->duration_entry()->setText("-15");
    click(form_button("Enregistrer"));
    fields()->duration_entry()->setText("0");
    click(form_button("Enregistrer"));
    fields()->duration_entry()->setText("15");
    // Well formed, but there is no such day.
    fields()->date_entry()->setText("2026-02-30");
    click(form_button("Enregistrer"));
    fields()->date_entry()->setText("2026-06-10");
    fields()->time_entry()->setText("25:00");
    click(form_button("Enregistrer"));
    QStringList texts;
    for (const auto& p : prompts()) {
        EXPECT_EQ(p.title, "Erreur");
        texts << p.text;
    }
    // One message for each of the six attempts, in order. Date and time share a text, so the name
    // of the field is added to tell them apart.
    EXPECT_EQ(texts, (QStringList{ar::MSG_PATIENT_REQUIRED, ar::MSG_BAD_DURATION, ar::MSG_BAD_DURATION,
                                  ar::MSG_BAD_DURATION, ar::MSG_BAD_DATE_TIME + "\nChamp: Date (AAAA-MM-JJ)",
                                  ar::MSG_BAD_DATE_TIME + "\nChamp: Heure"}));
    EXPECT_EQ(appointment_count(), 0);
    ASSERT_TRUE(fields());
    // The refused text is still in its field, so the user can correct it instead of typing the
    // whole form again.
    EXPECT_EQ(fields()->time_entry()->text(), "25:00");
}

TEST_F(AgendaScreen, SavingAnAppointmentDeletedElsewhereSaysSoAndStoresNothing) {
    const qint64 id = add_appointment(m_patient, "2026-06-10", "09:00");
    reload();
    click_widget(frames("agenda_block").value(0));
    // Deletes the record while its form is open, as another workstation could.
    db::delete_appointment(id);
    click(form_button("Enregistrer"));
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].title, "Erreur");
    // Saving must not bring the deleted appointment back as a new one.
    EXPECT_EQ(appointment_count(), 0);
    EXPECT_TRUE(view()->form_panel());
}

TEST_F(AgendaScreen, RebuildsCloseTheFormWithoutAQuestion) {
    click(nav_button("+ Nouveau RDV"));
    ASSERT_TRUE(view()->form_panel());
    // A refresh and a change of mode both rebuild the view. Either one closes the form, and what
    // was typed in it is dropped without a prompt.
    reload();
    EXPECT_FALSE(view()->form_panel());
    click(nav_button("+ Nouveau RDV"));
    click(view()->mode_button(ar::Mode::Week));
    EXPECT_FALSE(view()->form_panel());
    EXPECT_TRUE(prompts().empty());
}

// ---- the dialog -------------------------------------------------------------

class AppointmentDialogTest : public ScreenTest<AppointmentsView> {};

TEST_F(AppointmentDialogTest, NewDialogDefaultsAndSave) {
    const qint64 p = add_patient("Dupont", "Marie");
    int called = 0;
    // Without an id the dialog is for a new appointment. Empty date and time fall back to today
    // and 09:00, where the agenda's own button starts at 08:00. The callback runs after a
    // successful save or delete.
    AppointmentFormDialog dialog(&window(), std::nullopt, QString(), QString(), [&] { ++called; });
    EXPECT_EQ(dialog.windowTitle(), "Rendez-vous");
    EXPECT_EQ(dialog.size(), QSize(550, 500));
    EXPECT_TRUE(dialog.isModal());
    AppointmentFields* f = dialog.fields();
    EXPECT_EQ(f->date_entry()->text(), "2026-06-10");
    EXPECT_EQ(f->time_entry()->text(), "09:00");
    EXPECT_EQ(f->status_box()->currentText(), "Planifie");
    EXPECT_EQ(f->type_box()->currentText(), db::get_appointment_types().front().text(u"name"));
    // There is nothing stored to delete yet, so the button must not be there.
    for (auto* b : dialog.findChildren<RoundedButton*>())
        EXPECT_NE(b->text(), "Supprimer");

    dialog.save(); // no patient
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].text, ar::MSG_PATIENT_REQUIRED);
    EXPECT_EQ(called, 0);
    // 0 means that the dialog was neither accepted nor closed by the refused save. save() is
    // called directly and the dialog is never run.
    EXPECT_EQ(dialog.result(), 0);
    f->patient_entry()->setText(QStringLiteral("Dupont Marie (%1)").arg(p));
    dialog.save();
    EXPECT_EQ(called, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const db::Records day = db::get_appointments("2026-06-10");
    ASSERT_EQ(day.size(), 1u);
    EXPECT_EQ(day[0].text(u"start_time"), "09:00");
    EXPECT_EQ(day[0].text(u"end_time"), "09:15");
}

TEST_F(AppointmentDialogTest, DatesTimesAndAStoredAppointment) {
    AppointmentFormDialog fresh(&window(), std::nullopt, "2026-07-01", "14:30");
    EXPECT_EQ(fresh.fields()->date_entry()->text(), "2026-07-01");
    EXPECT_EQ(fresh.fields()->time_entry()->text(), "14:30");

    const qint64 p = add_patient("Benali", "Karim");
    const qint64 id =
        add_appointment(p, "2026-06-12", "11:00:00", {{"reason", "Suivi"}, {"status", "confirmed"}});
    int called = 0;
    // A date and a time are passed along with the id, and the stored values must win over both.
    AppointmentFormDialog dialog(&window(), id, "2026-07-01", "14:30", [&] { ++called; });
    EXPECT_EQ(dialog.fields()->patient_entry()->text(), QStringLiteral("Benali Karim (%1)").arg(p));
    EXPECT_EQ(dialog.fields()->date_entry()->text(), "2026-06-12");
    // The record was stored as 11:00:00, and the form shows hours and minutes only.
    EXPECT_EQ(dialog.fields()->time_entry()->text(), "11:00");
    EXPECT_EQ(dialog.fields()->reason_entry()->text(), "Suivi");
    EXPECT_EQ(dialog.fields()->status_box()->currentText(), "Confirme");
    bool has_delete = false;
    for (auto* b : dialog.findChildren<RoundedButton*>())
        has_delete |= b->text() == "Supprimer";
    EXPECT_TRUE(has_delete);
    answer({Answer::Yes});
    dialog.remove();
    EXPECT_EQ(prompts().back().title, "Confirmer");
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(stored(id));
}

TEST_F(AppointmentDialogTest, AFailingReloadAfterTheDeleteSaysTheAppointmentIsGoneAndCloses) {
    const qint64 id = add_appointment(add_patient("Benali", "Karim"), "2026-06-12", "11:00");
    // The callback stands in for a reload that fails on a locked database. By then the appointment
    // is already deleted.
    AppointmentFormDialog dialog(&window(), id, QString(), QString(),
                                 [] { throw db::Error("database is locked", SQLITE_BUSY); });
    answer({Answer::Yes});
    dialog.remove();
    EXPECT_FALSE(stored(id));
    ASSERT_EQ(prompt_titles(), (QStringList{"Confirmer", "Erreur"}));
    EXPECT_TRUE(prompts()[1].text.startsWith(
        "Les donnees ont bien ete enregistrees, mais l'affichage n'a pas pu etre recharge.\n\n"))
        << prompts()[1].text.toStdString();
    // The dialog closes as accepted in spite of the error, because the delete did take place and
    // the form no longer has a record behind it.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
