#pragma once

#include <QString>

#include <memory>

class QWidget;

// Every message box and question of the program goes through here, so that
// tests can answer them from a script instead of a window that would block.
namespace prompt {

enum class Kind { Info, Warning, Error, YesNo, YesNoDefaultNo, YesNoCancel };
enum class Answer { Ok, Yes, No, Cancel };

// Shows one box or asks one question, modal over parent's window.
class Service {
public:
    virtual ~Service() = default;
    virtual Answer ask(QWidget* parent, Kind kind, const QString& title, const QString& text) = 0;
};

// Installs the service that answers from now on; nullptr restores the real
// message boxes (buttons "OK", or "Oui", "Non" and "Annuler").
void set_service(std::shared_ptr<Service> service);

void info(QWidget* parent, const QString& title, const QString& text);
void warning(QWidget* parent, const QString& title, const QString& text);
void error(QWidget* parent, const QString& title, const QString& text);
// True for "Oui"; closing the box counts as "Non".
bool yes_no(QWidget* parent, const QString& title, const QString& text);
// The same question with "Non" as the default button, so that Return does not
// delete: every question about a destructive action asks this way.
bool yes_no_default_no(QWidget* parent, const QString& title, const QString& text);
// Yes, No or Cancel; closing the box counts as "Annuler".
Answer yes_no_cancel(QWidget* parent, const QString& title, const QString& text);

} // namespace prompt
