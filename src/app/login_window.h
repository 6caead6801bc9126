#pragma once

#include "core/record.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class RoundedButton;

// The login window: identifier and password checked against the accounts.
class LoginWindow : public QWidget {
    Q_OBJECT
public:
    explicit LoginWindow(QWidget* parent = nullptr);

    // The login action (the button and Return in the password field).
    void login();

    QLineEdit* username_entry() const { return m_username_entry; }
    QLineEdit* password_entry() const { return m_password_entry; }
    QLabel* error_label() const { return m_error_label; }
    RoundedButton* login_button() const { return m_login_button; }

signals:
    // The account (without its password digest) after the "LOGIN" entry.
    void logged_in(const db::Record& user);
    // The user closed the window without logging in.
    void dismissed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build_ui();

    QLineEdit* m_username_entry = nullptr;
    QLineEdit* m_password_entry = nullptr;
    QLabel* m_error_label = nullptr;
    RoundedButton* m_login_button = nullptr;
    bool m_logged_in = false;
};
