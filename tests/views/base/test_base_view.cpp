/*
 * Exercises the base screen's user access, error reporting and patient hand-off, then the question
 * boxes, file dialogs, desktop opener, placeholder screen and wheel routing. Where the fixture's
 * prompt service is in place, a test queues its answers first, runs the screen and reads the boxes
 * back through prompts(). Tests of real boxes and dialogs start a zero-delay timer before the
 * call, because that call blocks in its own event loop until the timer's function closes the
 * window. The wheel tests send hand-made enter, leave and wheel events and measure the page's
 * scroll bar.
 */
#include "app/main_window.h"
#include "database/database.h"
#include "support/ui_fixture.h"
#include "views/base/base_view.h"
#include "views/base/desktop.h"
#include "views/base/file_choice.h"
#include "views/base/placeholder_view.h"
#include "views/base/style.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTranslator>
#include <QWheelEvent>

#include <sqlite3.h>

#include <functional>
#include <memory>

namespace {

using prompt::Answer;
using prompt::Kind;

// The database is prepared only once the base fixture is up, and before any test body runs, since
// window() reads a user from it.
class BaseViewTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        prepare_database();
    }
    std::unique_ptr<MainApplication> window() {
        // The lookup result is dereferenced at once, so the "admin" record must exist by then.
        // Each call builds a separate application with its own user record.
        return std::make_unique<MainApplication>(db::public_user(*db::get_user(0, "admin")));
    }
};

TEST_F(BaseViewTest, TheCurrentUserIsTheApplicationsOwnRecord) {
    auto app = window();
    BaseView view(app->view_container(), app.get());
    EXPECT_EQ(view.app(), app.get());
    // Addresses are compared, not contents: a view holding an equal copy would pass a content
    // check and then miss the rename below. ASSERT stops the test on a mismatch, as the pointer is
    // dereferenced next.
    ASSERT_EQ(view.current_user(), &app->current_user());
    // A rename made through the application is what every screen reads.
    app->current_user().set("username", "docteur");
    EXPECT_EQ(view.current_user()->text(u"username"), "docteur");

    EXPECT_EQ(view.current_user_id(), app->current_user().integer(u"id"));

    // A view may be built without an application; it then answers with a null user and no id
    // instead of failing.
    BaseView alone(nullptr, nullptr);
    EXPECT_EQ(alone.current_user(), nullptr);
    EXPECT_FALSE(alone.current_user_id());
    // An empty value replaces the id in the record the view points to, so the same view that gave
    // an id above now gives none.
    app->current_user().set("id", db::Value());
    EXPECT_FALSE(view.current_user_id()) << "a user without an id audits as nobody";
}

TEST_F(BaseViewTest, AGuardedActionShowsItsFailureInErreur) {
    BaseView view(nullptr, nullptr);
    int after = 0;
    // guarded() turns an exception into a box and a false result. The second call returns true and
    // adds no box, which is why one prompt in all is expected.
    EXPECT_FALSE(view.guarded([] { throw db::Error("disque plein"); }));
    EXPECT_TRUE(view.guarded([&] { ++after; }));
    EXPECT_EQ(after, 1);
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].kind, Kind::Error);
    EXPECT_EQ(prompts()[0].title, "Erreur");
    EXPECT_EQ(prompts()[0].text, "disque plein");
}

TEST_F(BaseViewTest, MessageOperationsAskThePromptServiceWithTheirTitles) {
    BaseView view(nullptr, nullptr);
    // Answers are handed out in the order queued: the first confirm() gets Yes and returns true,
    // the second gets No and returns false.
    answer({Answer::Yes, Answer::No});
    view.show_info("Export termine");
    view.show_error("Echec");
    view.show_warning("Prudence");
    EXPECT_TRUE(view.confirm("Continuer ?"));
    EXPECT_FALSE(view.confirm("Vraiment ?"));
    const std::vector<std::tuple<Kind, QString, QString>> expected = {
        {Kind::Info, "Information", "Export termine"}, {Kind::Error, "Erreur", "Echec"},
        {Kind::Warning, "Attention", "Prudence"},      {Kind::YesNo, "Confirmation", "Continuer ?"},
        {Kind::YesNo, "Confirmation", "Vraiment ?"},
    };
    // A wrong count has to stop the test here, since the loop indexes prompts() by the positions
    // of the expected list.
    ASSERT_EQ(prompts().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(prompts()[i].kind, std::get<0>(expected[i]));
        EXPECT_EQ(prompts()[i].title, std::get<1>(expected[i]));
        EXPECT_EQ(prompts()[i].text, std::get<2>(expected[i]));
    }
}

TEST_F(BaseViewTest, AFailureShowsErreurWithTheFrenchCauseThenTheEngineText) {
    BaseView view(nullptr, nullptr);
    // The engine code is what the French cause is chosen from; the engine's own text comes last,
    // after a blank line. A plain runtime_error carries no code, so its text is the whole message.
    db::Error busy("database is locked", 5 /* SQLITE_BUSY */);
    busy.set_rolled_back(true);
    view.show_failure(busy);
    view.show_failure(std::runtime_error("Autre panne"));
    ASSERT_EQ(prompts().size(), 2u);
    EXPECT_EQ(prompts()[0].kind, Kind::Error);
    EXPECT_EQ(prompts()[0].title, "Erreur");
    // Only the start and the end are compared, which leaves the wording between cause and detail
    // free to change.
    EXPECT_TRUE(
        prompts()[0].text.startsWith("La base de donnees est occupee ou verrouillee par un autre poste."));
    EXPECT_TRUE(prompts()[0].text.endsWith("\n\nDetail : database is locked"));
    EXPECT_EQ(prompts()[1].text, "Autre panne");
}

// A use stopped before it touched the shared file (its folder gone, or
// another program holding it in the write-ahead journal): a failed save
// says that nothing was read nor stored; what follows a save's commit (a
// reload, or a write such as an audit entry) says only that nothing was
// read, never that the committed save stored nothing.
TEST_F(BaseViewTest, AFailureBeforeTheSharedFileIsTouchedSaysNothingStoredOnlyForAFailedSave) {
    const QString share = QDir(home()).filePath("share");
    const QString file = QDir(share).filePath("calvenor.db");
    const QString aside = QDir(home()).filePath("aside");
    // The file is made inside a folder of its own so that one rename can take the whole share away
    // and bring it back with its contents intact.
    create_shared_file(file);
    db::set_network_db_path(file);
    db::init_database();
    // Declared outside the table because one function opens this connection and another closes it;
    // both capture it by reference.
    sqlite3* other = nullptr;
    struct Fault {
        const char* name;
        std::function<void()> set;
        std::function<void()> lift;
        // What the box says of the use stopped, "not done" filled in.
        std::function<bool(const QString& text, const QString& not_done)> says;
    };
    const Fault faults[] = {
        {"share gone", [&] { ASSERT_TRUE(QDir().rename(share, aside)); },
         [&] { ASSERT_TRUE(QDir().rename(aside, share)); },
         [&](const QString& text, const QString& not_done) {
             // Only the end is compared, because after a commit another sentence stands in front
             // of this one. The folder is written with the platform's separators, as in the
             // message.
             return text.endsWith(
                 QStringLiteral("Le dossier partage \"%1\" est inaccessible ou ne contient pas "
                                "le fichier de la base de donnees (calvenor.db). %2 : "
                                "verifiez la connexion au reseau puis reessayez.")
                     .arg(QDir::toNativeSeparators(share), not_done));
         }},
        {"kept in WAL by another program",
         [&] {
             // The connection stays open after this function returns, and that is what keeps the
             // file held. It is opened afresh each time the fault is set, as lifting the fault
             // closes it.
             ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &other), SQLITE_OK);
             ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode = WAL; SELECT COUNT(*) FROM patients",
                                    nullptr, nullptr, nullptr),
                       SQLITE_OK);
         },
         [&] { sqlite3_close(other); },
         [&](const QString& text, const QString& not_done) {
             // Matched in the middle of the text, the full stop after the phrase included, so a
             // longer phrase cannot pass for the shorter one.
             return text.contains(
                 QStringLiteral("le garde ouvert ainsi. %1. Reglez ce programme").arg(not_done));
         }},
    };
    // The sentence after_commit() puts before the cause, so that the user does not enter the saved
    // data a second time.
    const QString saved = QStringLiteral("Les donnees ont bien ete enregistrees, mais l'affichage n'a pas pu "
                                         "etre recharge.\n\n");
    BaseView view(nullptr, nullptr);
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        // Boxes of the previous fault are dropped so that the indexes 0 to 2 below mean the same
        // in each round.
        clear_prompts();
        // Counted before the fault is set, because counting needs the shared file too.
        const qint64 stored = db::count_patients();
        fault.set();
        // First box of the round: the save itself fails, so the message may say that nothing was
        // stored.
        EXPECT_FALSE(view.guarded([] {
            db::save_patient({{"last_name", "Haddad"}, {"first_name", "Lina"}});
        }));
        // The fault is lifted before counting; an unchanged count then proves that the message
        // told the truth.
        fault.lift();
        EXPECT_EQ(db::count_patients(), stored);

        // This save goes through while the file is reachable and stands for the committed save.
        // The fault is set only afterwards, so what fails next is the follow-up work.
        db::save_patient({{"last_name", "Kaci"}, {"first_name", "Lyes"}});
        fault.set();
        // One read and one write, each giving a box of its own. The write matters most: it could
        // have brought in the "ni enregistre" wording, which would wrongly cast doubt on the
        // patient already saved.
        EXPECT_FALSE(view.after_commit([] { db::get_patients(); }));
        EXPECT_FALSE(view.after_commit([] { db::set_setting("cabinet_name", "Cabinet"); }));
        fault.lift();

        ASSERT_EQ(prompts().size(), 3u);
        const QString& failed_save = prompts()[0].text;
        EXPECT_TRUE(fault.says(failed_save, "Rien n'a ete lu ni enregistre")) << failed_save.toStdString();
        // Both follow-up boxes meet the same checks, whether a read or a write failed.
        for (const RecordedPrompt& p : {prompts()[1], prompts()[2]}) {
            EXPECT_EQ(p.title, "Erreur");
            EXPECT_TRUE(p.text.startsWith(saved)) << p.text.toStdString();
            EXPECT_TRUE(fault.says(p.text, "Rien n'a ete lu")) << p.text.toStdString();
            EXPECT_FALSE(p.text.contains("ni enregistre")) << p.text.toStdString();
        }
        // Of the two patients tried in this round only the second was stored: starting from n
        // patients, the count ends at n + 1.
        EXPECT_EQ(db::count_patients(), stored + 1);
    }
}

TEST_F(BaseViewTest, AScreenWithoutHandOffRefusesIt) {
    BaseView view(nullptr, nullptr);
    // The base class refuses by default, and calling open_patient_form() all the same throws. A
    // screen that takes patients has to change both answers, as the placeholder screen does.
    EXPECT_FALSE(view.accepts_patient_hand_off());
    EXPECT_THROW(view.open_patient_form(1), std::runtime_error);
}

// The real boxes: buttons in French, and what closing them means.
TEST_F(BaseViewTest, RealQuestionsSayOuiNonAnnuler) {
    // Without a service the prompt functions open real message boxes, which the timers below can
    // find as the active modal widget.
    prompt::set_service(nullptr);
    QStringList seen;
    const auto press = [&seen](const QString& button_text) {
        // Started before the box exists, the timer fires inside the box's event loop. The button
        // text is captured by value because press() has returned by then; the list is captured by
        // reference because it outlives the box.
        QTimer::singleShot(0, [&seen, button_text] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            QStringList texts;
            for (QAbstractButton* b : box->buttons())
                texts << b->text();
            // Button order differs between platforms and styles, so the texts are sorted: "Oui"
            // and "Non" are always noted as "Non,Oui".
            texts.sort();
            seen << box->windowTitle() + ": " + texts.join(',');
            for (QAbstractButton* b : box->buttons())
                if (b->text() == button_text)
                    b->click();
        });
    };
    press("Oui");
    EXPECT_TRUE(prompt::yes_no(nullptr, "Confirmer", "Supprimer ?"));
    press("Non");
    EXPECT_FALSE(prompt::yes_no(nullptr, "Confirmer", "Supprimer ?"));
    press("Annuler");
    EXPECT_EQ(prompt::yes_no_cancel(nullptr, "Patient existant", "Ouvrir ?"), Answer::Cancel);
    press("Non");
    EXPECT_EQ(prompt::yes_no_cancel(nullptr, "Patient existant", "Ouvrir ?"), Answer::No);
    press("OK");
    prompt::info(nullptr, "Info", "Fait");
    // One entry per box in opening order. It also shows that each timer met its own box, with the
    // expected title and no extra button.
    EXPECT_EQ(seen,
              (QStringList{"Confirmer: Non,Oui", "Confirmer: Non,Oui", "Patient existant: Annuler,Non,Oui",
                           "Patient existant: Annuler,Non,Oui", "Info: OK"}));
}

// Return presses the default button: "Oui" for an ordinary question, "Non"
// for a destructive one.
TEST_F(BaseViewTest, ReturnOnARealQuestionAnswersItsDefaultButton) {
    prompt::set_service(nullptr);
    QString default_text;
    const auto press_return = [&default_text] {
        // As with press(), the timer must be started before the question is asked, or nothing
        // would answer the box.
        QTimer::singleShot(0, [&default_text] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // Read before the key is sent, since Return closes the box. A box without a default
            // button gives an empty text, which fails the comparison.
            default_text = box->defaultButton() ? box->defaultButton()->text() : QString();
            QTest::keyClick(box, Qt::Key_Return);
        });
    };
    press_return();
    EXPECT_TRUE(prompt::yes_no(nullptr, "Confirmer", "Continuer ?"));
    EXPECT_EQ(default_text, "Oui");
    press_return();
    // The same key that meant yes above now gives false, so a hasty Return deletes nothing.
    EXPECT_FALSE(prompt::yes_no_default_no(nullptr, "Supprimer", "Supprimer ce patient ?"));
    EXPECT_EQ(default_text, "Non");
}

// Save dialogs open in the documents folder, or the home folder without
// one, offering the suggested name.
TEST_F(BaseViewTest, SaveDialogsOpenInTheDocumentsFolderWithTheSuggestedName) {
    // The environment belongs to the whole process, so both variables are kept here and put back
    // at the end.
    const QByteArray old_home = qgetenv("HOME");
    const QByteArray old_config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home().toUtf8());
    // Qt on Linux can read the documents folder from a user-dirs file under this path; with the
    // variable unset, the lookup stays within the test's home.
    qunsetenv("XDG_CONFIG_HOME");
    const file_choice::SaveRequest request{"Exporter les patients", "csv", "CSV (*.csv)",
                                           "patients_2026-12-26.csv"};
    // No Documents folder exists yet, so the path falls back to the home folder. The same request
    // gives another path once the folder is made, which shows that the folder is looked up on each
    // call.
    EXPECT_EQ(file_choice::save_start_path(request), QDir(home()).filePath("patients_2026-12-26.csv"));
    const QString documents = QDir(home()).filePath("Documents");
    ASSERT_TRUE(QDir().mkpath(documents));
    EXPECT_EQ(file_choice::save_start_path(request), QDir(documents).filePath("patients_2026-12-26.csv"));

    // The real dialog, in French, where and with what it says.
    ASSERT_TRUE(load_qt_translations(*qApp));
    QString folder, name, title;
    QStringList buttons;
    // The dialog's state is copied out while it is open; the checks come after save_file() has
    // returned.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        folder = dialog->directory().absolutePath();
        // This is the object name inside Qt's own dialog. If no such field is found, the name
        // stays empty and the comparison below fails.
        if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit"))
            name = edit->text();
        // The keyboard shortcut marker is removed, so "&Annuler" is compared as "Annuler".
        for (auto* b : dialog->findChildren<QPushButton*>())
            buttons << b->text().remove(u'&');
        dialog->reject();
    });
    EXPECT_TRUE(file_choice::save_file(nullptr, request).isEmpty()) << "cancelled";
    EXPECT_EQ(title, "Exporter les patients");
    // Canonical paths are compared because a temporary home may be reached through a symbolic
    // link.
    EXPECT_EQ(QDir(folder).canonicalPath(), QDir(documents).canonicalPath());
    EXPECT_EQ(name, "patients_2026-12-26.csv");
    EXPECT_TRUE(buttons.contains("Annuler")) << buttons.join(", ").toStdString();
    // The translators were put on the application object shared by the tests; left there, Qt's own
    // texts would stay French for later ones.
    for (QTranslator* t : qApp->findChildren<QTranslator*>())
        QApplication::removeTranslator(t);
    qputenv("HOME", old_home);
    // An empty old value leaves the variable unset.
    if (!old_config.isEmpty())
        qputenv("XDG_CONFIG_HOME", old_config);
}

// Open and folder dialogs open where the save dialogs do: in the
// documents folder, or the home folder without one; never in the folder
// the program was started from.
TEST_F(BaseViewTest, OpenAndFolderDialogsOpenInTheDocumentsFolder) {
    const QByteArray old_home = qgetenv("HOME");
    const QByteArray old_config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    const QString program_folder = QDir::currentPath();
    // If the two folders were the same, a dialog opening in the program's folder could not be told
    // from one opening at home.
    ASSERT_NE(QDir(program_folder).canonicalPath(), QDir(home()).canonicalPath());
    // Where the real dialog opens, and what it is titled; it is then cancelled.
    const auto opened_in = [](const std::function<QString()>& ask, QString* title) {
        QString folder;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            *title = dialog->windowTitle();
            folder = dialog->directory().absolutePath();
            dialog->reject();
        });
        EXPECT_TRUE(ask().isEmpty()) << "cancelled";
        return QDir(folder).canonicalPath();
    };
    const std::pair<const char*, std::function<QString()>> dialogs[] = {
        {"Charger image",
         [] {
             return file_choice::open_file(nullptr, {"Charger image", "Images (*.png *.jpg *.jpeg *.bmp)"});
         }},
        {"Dossier de sauvegarde",
         [] { return file_choice::choose_folder(nullptr, "Dossier de sauvegarde"); }},
    };
    const QString documents = QDir(home()).filePath("Documents");
    // The round without the folder has to come first, as the second round creates it and nothing
    // removes it again.
    for (const bool with_documents : {false, true}) {
        if (with_documents) {
            ASSERT_TRUE(QDir().mkpath(documents));
        }
        // Round one expects the home folder, round two its Documents folder, for both kinds of
        // dialog.
        const QString expected = QDir(with_documents ? documents : home()).canonicalPath();
        for (const auto& [title, ask] : dialogs) {
            QString shown_title;
            EXPECT_EQ(opened_in(ask, &shown_title), expected) << title;
            EXPECT_EQ(shown_title, title);
        }
    }
    qputenv("HOME", old_home);
    if (!old_config.isEmpty())
        qputenv("XDG_CONFIG_HOME", old_config);
}

TEST_F(BaseViewTest, FilesAndPagesGoToTheInstalledOpener) {
    EXPECT_TRUE(desktop::open_file("/tmp/ordonnance.html"));
    EXPECT_TRUE(desktop::open_url(QUrl("https://example.org/impression")));
    ASSERT_EQ(opened_urls().size(), 2u);
    EXPECT_EQ(opened_urls()[0], QUrl::fromLocalFile("/tmp/ordonnance.html"));
    EXPECT_EQ(opened_urls()[1], QUrl("https://example.org/impression"));
}

TEST_F(BaseViewTest, APlaceholderSaysSoAndShowsTheHandedPatient) {
    PlaceholderView view(nullptr, nullptr, "Consultations");
    EXPECT_TRUE(view.message().startsWith("Consultations"));
    EXPECT_TRUE(view.message().contains("pas encore disponible"));
    // Before any hand-off there is no patient id at all, not a zero.
    EXPECT_FALSE(view.handed_patient_id());
    EXPECT_TRUE(view.accepts_patient_hand_off());

    qint64 id = 0;
    {
        // The block closes this connection before the view looks the patient up. The new id is
        // read on the connection that did the insert, since SQLite keeps it per connection.
        db::Connection conn(db::Access::Write);
        conn.execute("INSERT INTO patients (last_name, first_name) VALUES ('Haddad', 'Sara')");
        id = conn.last_insert_id();
        conn.commit();
    }
    view.open_patient_form(id);
    EXPECT_EQ(view.handed_patient_id(), id);
    EXPECT_EQ(view.patient_text(), QString("Nouveau formulaire pour: Haddad Sara (%1)").arg(id));
    // No patient has this id. The view says so in its text and does not throw, so a patient
    // deleted in the meantime does not break the screen.
    view.open_patient_form(id + 100);
    EXPECT_EQ(view.patient_text(), QString("Nouveau formulaire pour: patient %1 introuvable").arg(id + 100));
}

// ---- Wheel routing
// ------------------------------------------------------------------------------------------

class WheelTest : public UiTest {
protected:
    // A 200-pixel area over 3000 pixels of content leaves room to scroll both ways from 500. The
    // area is shown before the bar is set, because a scroll bar limits a value to the range it has
    // at that moment.
    std::unique_ptr<QScrollArea> page() {
        auto area = std::make_unique<QScrollArea>();
        auto* content = new QWidget;
        content->setFixedSize(180, 3000);
        area->setWidget(content);
        area->resize(200, 200);
        area->show();
        area->verticalScrollBar()->setValue(500);
        return area;
    }
    // Enter and leave events are sent by hand, so the result does not depend on where the real
    // mouse pointer is.
    static void enter(QWidget* w) {
        QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(w, &event);
    }
    static void leave(QWidget* w) {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(w, &event);
    }
    // A wheel event reaching some other widget of the application.
    void wheel(int delta) {
        // The movement is given only as an angle, 120 for one notch and negative toward the user;
        // the pixel movement is left empty.
        QWheelEvent event(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&m_elsewhere, &event);
    }
    // Scroll units moved since the start, a unit being three lines of the
    // area's font.
    static int offset(const QScrollArea& area) {
        // The bar's own step is checked against this unit first. A remainder in the movement is a
        // failure, because the division would otherwise hide a scroll of part of a step. Ending
        // two units below 500 gives 2.
        const int unit = 3 * area.fontMetrics().lineSpacing();
        EXPECT_EQ(area.verticalScrollBar()->singleStep(), unit);
        const int moved = area.verticalScrollBar()->value() - 500;
        EXPECT_EQ(moved % unit, 0);
        return moved / unit;
    }

    // Part of no page, so a page that moves when this widget gets the wheel was moved by the
    // routing and not by Qt's normal delivery.
    QWidget m_elsewhere;
};

TEST_F(WheelTest, NotchesScrollTheEnteredPageWhereverTheWheelTurns) {
    auto area = page();
    bind_mousewheel(area.get());
    wheel(-120);
    EXPECT_EQ(offset(*area), 0) << "not entered: nothing";

    enter(area.get());
    wheel(-240);
    EXPECT_EQ(offset(*area), 2) << "two notches toward the user: two steps down";
    wheel(120);
    EXPECT_EQ(offset(*area), 1);
    // Half a notch is kept, not lost: 60 moves nothing, and the next 60 completes 120, which makes
    // one step and takes the offset from 1 to 2.
    wheel(-60);
    EXPECT_EQ(offset(*area), 1) << "less than a notch scrolls nothing";
    wheel(-60);
    EXPECT_EQ(offset(*area), 2) << "parts of a notch add up to one step";

    leave(area.get());
    wheel(-120);
    EXPECT_EQ(offset(*area), 2) << "after leaving: nothing";
}

TEST_F(WheelTest, OnlyTheLastBoundPageEnteredScrolls) {
    auto first = page();
    auto second = page();
    bind_mousewheel(first.get());
    bind_mousewheel(second.get());
    QTextEdit unbound;

    enter(first.get());
    // The first page has had no leave event, so it keeps the wheel although the pointer is now
    // over another widget.
    enter(&unbound);
    wheel(-120);
    EXPECT_EQ(offset(*first), 1) << "an unbound box inside the page does not take the wheel";

    leave(first.get());
    enter(second.get());
    wheel(-120);
    EXPECT_EQ(offset(*first), 1);
    EXPECT_EQ(offset(*second), 1);

    // Here the enter comes before the other page's leave. That late leave still ends the routing,
    // so the first page stays at 1 although it was entered last.
    enter(first.get());
    leave(second.get());
    wheel(-120);
    EXPECT_EQ(offset(*first), 1) << "leaving any bound page ends the routing";
    EXPECT_EQ(offset(*second), 1);

    enter(second.get());
    // The page is deleted without a leave event, so the routing has to notice the deletion itself;
    // a pointer kept to it would dangle at the next notch.
    second.reset();
    wheel(-120);
    EXPECT_EQ(offset(*first), 1) << "a page deleted while entered leaves no routing";
}

TEST_F(WheelTest, OpenPopupsAndFloatingListsAreLeftAlone) {
    auto area = page();
    bind_mousewheel(area.get());
    EXPECT_EQ(area->focusPolicy(), Qt::NoFocus) << "the page is no Tab stop of its own";
    enter(area.get());

    // A choice box of the page opened: neither its list nor the page under
    // it is scrolled by the routing.
    auto* combo = new QComboBox(area->widget());
    // Forty entries give the list something to scroll.
    for (int i = 0; i < 40; ++i)
        combo->addItem(QString::number(i));
    combo->showPopup();
    ASSERT_TRUE(QApplication::activePopupWidget());
    // Two ways for the wheel to arrive while the list is open: on an unrelated widget here, then
    // on the list itself. The page must stay still for both.
    wheel(-120);
    QWheelEvent on_list(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(combo->view()->viewport(), &on_list);
    EXPECT_EQ(offset(*area), 0);
    combo->hidePopup();
    ASSERT_FALSE(QApplication::activePopupWidget());
    // Once the list is closed the page scrolls again without a new enter event: the popup only
    // suspends the routing.
    wheel(-120);
    EXPECT_EQ(offset(*area), 1);

    // A floating suggestion list (a tool tip window) scrolls itself.
    QWidget floating(nullptr, Qt::ToolTip);
    QWheelEvent on_floating(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, -120), Qt::NoButton,
                            Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&floating, &on_floating);
    EXPECT_EQ(offset(*area), 1);
}

} // namespace
