#pragma once

#include "app/main_window.h"
#include "database/connection.h"
#include "database/database.h"
#include "support/screen_fixture.h"
#include "views/base/rounded_button.h"
#include "views/settings/settings_view.h"

#include <QTest>

#include <memory>

// The settings screen of a main window, for the administrator or for a
// replacement doctor, built after the test has stored what it needs.
class SettingsTest : public ScreenTestBase {
protected:
    void TearDown() override {
        m_window.reset();
        ScreenTestBase::TearDown();
    }

    // Builds the main window for the account and shows the settings.
    void open_settings(const QString& username = QStringLiteral("admin")) {
        m_window.reset();
        m_window = std::make_unique<MainApplication>(db::public_user(*db::get_user(0, username)));
        m_window->show();
        m_window->show_view(QStringLiteral("settings"));
        m_view = dynamic_cast<SettingsView*>(m_window->view(QStringLiteral("settings")));
        ASSERT_TRUE(m_view);
    }

    static void add_replacement_doctor(const QString& username) {
        db::Connection conn(db::Access::Write);
        conn.execute("INSERT INTO users (username, password_hash, salt, first_name, last_name, title, role) "
                     "VALUES (?1, 'x', 'y', 'Jean', 'Remp', 'Dr', 'remplacant')",
                     {username});
        conn.commit();
    }

    // The button of that caption inside widget.
    static RoundedButton* button(QWidget* widget, const QString& text) {
        for (auto* b : widget->findChildren<RoundedButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }

    // The last box says that what was written stays stored and only the
    // display could not be read again.
    void expect_reload_failure() const {
        ASSERT_FALSE(prompts().empty());
        EXPECT_EQ(prompts().back().kind, prompt::Kind::Error);
        EXPECT_EQ(prompts().back().title, "Erreur");
        EXPECT_TRUE(prompts().back().text.startsWith(
            "Les donnees ont bien ete enregistrees, mais l'affichage n'a pas pu etre recharge.\n\n"))
            << prompts().back().text.toStdString();
    }

    std::unique_ptr<MainApplication> m_window;
    SettingsView* m_view = nullptr;
};
