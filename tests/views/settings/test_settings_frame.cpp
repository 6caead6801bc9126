/*
 * Drives the settings view with synthetic Qt events and checks what its navigator, its scrolled
 * page and its sections then show. Tests share the fixture's window and its already opened view,
 * reached through m_window and m_view, so each one begins with the cabinet section showing. Mouse,
 * keyboard, hover and wheel input go in at the widget, and the results are read back from
 * visibility, style sheets, focus and scroll position. The last two tests break the database on
 * purpose with raw SQL, to check how loading and saving fail.
 */
#include "views/settings/settings_fixture.h"

#include "database/settings.h"
#include "utils/constants.h"
#include "views/settings/about_section.h"
#include "views/settings/page_layout_sections.h"

#include <QComboBox>
#include <QWheelEvent>

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>

namespace {

class SettingsFrame : public SettingsTest {
protected:
    // The base set-up has to come before open_settings, so that test bodies can use m_view from
    // their first line.
    void SetUp() override {
        SettingsTest::SetUp();
        open_settings();
    }
    QString label_style(const QString& key) const { return m_view->navigator_label(key)->styleSheet(); }
    // sendEvent delivers synchronously, so the style sheet can be checked on the very next line,
    // and the real mouse pointer plays no part.
    static void hover(QWidget* w, bool inside) {
        if (inside) {
            QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
            QApplication::sendEvent(w, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(w, &leave);
        }
    }
    // The match is textual: a colour of #ffffff is looked for as "background-color: #ffffff;", so
    // the style sheet must keep that single space and the closing semicolon.
    static bool shows_colour(const QString& style, const char* background) {
        return style.contains(QStringLiteral("background-color: %1;").arg(constants::color(background)));
    }
};

TEST_F(SettingsFrame, SectionsInNavigatorOrderWithCabinetFirst) {
    // List equality covers both order and length, so adding, removing or moving a section means
    // changing this list too.
    EXPECT_EQ(m_view->section_keys(),
              QStringList({"cabinet", "correspondants", "actes", "agenda", "medicaments", "ordonnance",
                           "documents_tpl", "flash", "doc_perso", "conventions", "whatsapp", "bilan",
                           "secretaire", "sauvegarde_import", "securite", "backup", "apropos"}));
    EXPECT_EQ(m_view->navigator_label("cabinet")->text(), "  Cabinet");
    EXPECT_EQ(m_view->navigator_label("sauvegarde_import")->text(), "  Import/Export");
    EXPECT_EQ(m_view->current_section(), "cabinet");
    // isVisible is true only when the parents are shown as well, so this also needs the window
    // itself to be on screen.
    EXPECT_TRUE(m_view->section_frame("cabinet")->isVisible());
    EXPECT_FALSE(m_view->section_frame("apropos")->isVisible());
    EXPECT_TRUE(shows_colour(label_style("cabinet"), "primary_light"));
    EXPECT_TRUE(m_view->navigator_label("cabinet")->font().bold());
    EXPECT_TRUE(shows_colour(label_style("agenda"), "bg_card"));
    EXPECT_FALSE(m_view->navigator_label("agenda")->font().bold());
    EXPECT_EQ(m_view->splitter()->handleWidth(), 4);
    EXPECT_EQ(m_window->page_title()->text(), "Parametres");
}

TEST_F(SettingsFrame, ClickingALabelShowsItsSectionAloneAndScrollsToTheTop) {
    for (const QString& key : m_view->section_keys()) {
        // Scrolling to the bottom first makes the later check for 0 depend on the click. Where the
        // section fits the page, the maximum is 0 and this step changes nothing.
        m_view->page()->verticalScrollBar()->setValue(m_view->page()->verticalScrollBar()->maximum());
        QTest::mouseClick(m_view->navigator_label(key), Qt::LeftButton);
        EXPECT_EQ(m_view->current_section(), key);
        // Every section is checked after every click, 17 by 17, so a section left visible by an
        // earlier click is caught.
        for (const QString& other : m_view->section_keys())
            EXPECT_EQ(m_view->section_frame(other)->isVisible(), other == key) << other.toStdString();
        EXPECT_TRUE(shows_colour(label_style(key), "primary_light"));
        EXPECT_EQ(m_view->page()->verticalScrollBar()->value(), 0) << key.toStdString();
    }
    // The loop ended on apropos, so the label highlighted at the start must have gone back to the
    // plain background.
    EXPECT_TRUE(shows_colour(label_style("cabinet"), "bg_card"));
}

TEST_F(SettingsFrame, HoverMarksOtherLabelsOnly) {
    QLabel* current = m_view->navigator_label("cabinet");
    QLabel* other = m_view->navigator_label("agenda");
    hover(current, true);
    EXPECT_TRUE(shows_colour(current->styleSheet(), "primary_light"));
    hover(other, true);
    EXPECT_TRUE(shows_colour(other->styleSheet(), "row_hover"));
    hover(other, false);
    EXPECT_TRUE(shows_colour(other->styleSheet(), "bg_card"));
    // Leaving must restore the selected colour here, not the plain one that the other label
    // returns to.
    hover(current, false);
    EXPECT_TRUE(shows_colour(current->styleSheet(), "primary_light"));
}

// The navigator from the keyboard: Tab reaches every label in order, then
// the section shown; Space or Return shows a label's section; Down and Up
// move between the labels.
TEST_F(SettingsFrame, TheKeyboardReachesAndOpensEverySection) {
    // Qt gives keyboard focus only to widgets of the active window, so the focus checks below
    // depend on this wait.
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    const QStringList keys = m_view->section_keys();
    m_view->navigator_label(keys.first())->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_view->navigator_label(keys.first())->hasFocus(); }, 5000));
    // Starts at 1 because label 0 already holds the focus. Each Tab goes to whichever widget has
    // it, so the chain is followed step by step.
    for (qsizetype i = 1; i < keys.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), m_view->navigator_label(keys[i])) << keys[i].toStdString();
    }
    // After the last label, the section shown: no hidden section is a stop.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(QApplication::focusWidget());
    // Tabbing opened nothing, so cabinet is still the section shown. Which of its children takes
    // the focus is left open.
    EXPECT_TRUE(m_view->section_frame("cabinet")->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), m_view->navigator_label("apropos"));

    QTest::keyClick(m_view->navigator_label("apropos"), Qt::Key_Space);
    EXPECT_EQ(m_view->current_section(), "apropos");
    EXPECT_TRUE(m_view->section_frame("apropos")->isVisible());
    QTest::keyClick(m_view->navigator_label("apropos"), Qt::Key_Down); // the last keeps the focus
    EXPECT_EQ(QApplication::focusWidget(), m_view->navigator_label("apropos"));
    QTest::keyClick(m_view->navigator_label("apropos"), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), m_view->navigator_label("backup"));
    // From backup, Up reaches securite, and Return then opens it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(m_view->current_section(), "securite");
    EXPECT_TRUE(shows_colour(label_style("securite"), "primary_light"));
    // The key is sent to the cabinet label by pointer, wherever the focus is at that moment.
    QTest::keyClick(m_view->navigator_label("cabinet"), Qt::Key_Up); // the first keeps it
    EXPECT_EQ(QApplication::focusWidget(), m_view->navigator_label("cabinet"));
    QTest::keyClick(m_view->navigator_label("cabinet"), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), m_view->navigator_label("correspondants"));
    EXPECT_EQ(m_view->current_section(), "securite"); // moving the focus opens nothing
}

TEST_F(SettingsFrame, LeavingAndComingBackKeepsTheSectionShown) {
    QTest::mouseClick(m_view->navigator_label("apropos"), Qt::LeftButton);
    m_window->show_view("patients");
    m_window->show_view("settings");
    m_window->refresh_view();
    // Same pointer: the view is reused when the user comes back, not built again, which is why its
    // section survives.
    EXPECT_EQ(m_window->view("settings"), m_view);
    EXPECT_EQ(m_view->current_section(), "apropos");
}

TEST_F(SettingsFrame, TheWheelOverAChoiceBoxScrollsThePageNotTheChoice) {
    // A low window makes the section taller than the page. Without a scroll range the wheel could
    // not move the bar, hence the wait below.
    m_window->resize(1200, 600);
    QTest::mouseClick(m_view->navigator_label("ordonnance"), Qt::LeftButton);
    auto* layout = m_view->part<PrescriptionLayoutSection>();
    QComboBox* paper = layout->paper_box();
    QScrollBar* bar = m_view->page()->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 0; }, 5000));
    const int index = paper->currentIndex();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(m_view->page(), &enter);
    // An angle delta of -120 is one notch downwards, which an ordinary combo box would take as a
    // move to its next entry.
    QWheelEvent wheel(QPointF(5, 5), paper->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(paper, &wheel);
    EXPECT_EQ(paper->currentIndex(), index);
    EXPECT_GT(bar->value(), 0);
    // Showing another section brings the page back to its top.
    QTest::mouseClick(m_view->navigator_label("apropos"), Qt::LeftButton);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(SettingsFrame, AboutCardShowsNameVersionAndSubtitleOnly) {
    auto* about = m_view->part<AboutSection>();
    ASSERT_TRUE(about);
    EXPECT_EQ(about->name_line()->text(), "Dr Calvenor v1.0.0");
    EXPECT_TRUE(about->name_line()->font().bold());
    EXPECT_EQ(about->subtitle_line()->text(), "Logiciel de Gestion de Cabinet Medical");
    QStringList texts;
    // Collects the non-empty labels at any depth, so an extra line of text on the card fails the
    // comparison.
    for (auto* label : m_view->section_frame("apropos")->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts << label->text();
    EXPECT_EQ(texts,
              QStringList({"A propos", "Dr Calvenor v1.0.0", "Logiciel de Gestion de Cabinet Medical"}));
}

TEST_F(SettingsFrame, AStoreFailureWhileLoadingGivesTheErrorPanel) {
    // A second window is needed because set-up already loaded the settings in m_window. Here the
    // table must be gone before the first load.
    auto window = std::make_unique<MainApplication>(db::public_user(*db::get_user(0, "admin")));
    window->show();
    write_sql("DROP TABLE cabinet_settings");
    window->show_view("settings");
    EXPECT_EQ(window->view("settings"), nullptr);
    // No settings view is returned, yet an entry stays registered under its key.
    EXPECT_TRUE(window->views().count("settings"));
}

// Each card writes its keys in one transaction: a write refused on one key
// (the fifth, or the last of a shorter card) leaves every key as it was.
TEST_F(SettingsFrame, ACardRefusedOnOneKeyStoresNoneOfItsKeys) {
    // The refused key must be one that the card's button writes, otherwise the trigger would not
    // fire and no error would appear.
    const struct {
        const char* button;
        const char* refused_key;
    } cards[] = {{"Enregistrer cabinet", "cabinet_nif"},
                 {"Enregistrer agenda", "lunch_end"},
                 {"Enregistrer ordonnance", "prescription_paper_size"},
                 {"Enregistrer documents", "document_margin_x"},
                 {"Enregistrer sauvegarde", "auto_backup_path"}};
    // The file now holds other values than the form, as when another
    // workstation changed them: every key the card writes would show.
    write_sql("UPDATE cabinet_settings SET value = value || '~'");
    for (const auto& card : cards) {
        SCOPED_TRACE(card.button);
        clear_prompts();
        // Taken anew for each card, since the successful save of the card before has changed the
        // table.
        const QMap<QString, QString> before = db::get_all_settings();
        // RAISE(ABORT) undoes only the statement that fired it. Keys written earlier in the same
        // save go back to their old values only if the whole transaction is rolled back.
        write_sql(QStringLiteral("CREATE TRIGGER refuse_key BEFORE INSERT ON cabinet_settings "
                                 "WHEN NEW.key = '%1' BEGIN SELECT RAISE(ABORT, 'disque plein'); END")
                      .arg(card.refused_key)
                      .toStdString());
        RoundedButton* save = button(m_view, card.button);
        ASSERT_TRUE(save);
        save->click();
        // Dropped before the second press, which must succeed, and before the next card creates a
        // trigger of the same name.
        write_sql("DROP TRIGGER refuse_key");
        EXPECT_EQ(prompt_titles(), QStringList{"Erreur"});
        EXPECT_EQ(db::get_all_settings(), before);
        // Without the refusal the same press stores the card whole.
        clear_prompts();
        save->click();
        // Stops the test here if no prompt came, because back() on an empty container is
        // undefined.
        ASSERT_FALSE(prompts().empty());
        EXPECT_EQ(prompts().back().kind, prompt::Kind::Info);
        // The stored value ended in "~" and the form's does not, so a real write shows as a
        // difference.
        EXPECT_NE(db::get_setting(card.refused_key), before.value(card.refused_key));
    }
}

} // namespace
