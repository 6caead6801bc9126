/*
 * Routes each message and question through one replaceable service, by default real message boxes.
 * The public functions pick a Kind and pass it to the internal ask(), which calls the installed
 * service and hands back its Answer; the yes/no functions then reduce that to a bool. The service
 * is shared by the whole process and created on first use.
 */
#include "views/base/prompt.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace prompt {
namespace {

class MessageBoxService : public Service {
public:
    Answer ask(QWidget* parent, Kind kind, const QString& title, const QString& text) override {
        // The box is placed over the whole window holding parent; without a parent it stands
        // alone.
        QMessageBox box(parent ? parent->window() : nullptr);
        box.setWindowTitle(title);
        // Messages carry typed text (a name, a title, a path): never markup.
        box.setTextFormat(Qt::PlainText);
        box.setText(text);
        box.setWindowModality(Qt::ApplicationModal);
        switch (kind) {
        case Kind::Info:
        case Kind::Warning:
        case Kind::Error: {
            box.setIcon(kind == Kind::Info      ? QMessageBox::Information
                        : kind == Kind::Warning ? QMessageBox::Warning
                                                : QMessageBox::Critical);
            box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
            box.exec();
            return Answer::Ok;
        }
        case Kind::YesNo:
        case Kind::YesNoDefaultNo:
        case Kind::YesNoCancel: {
            box.setIcon(QMessageBox::Question);
            QPushButton* yes = box.addButton(QStringLiteral("Oui"), QMessageBox::YesRole);
            QPushButton* no = box.addButton(QStringLiteral("Non"), QMessageBox::NoRole);
            QPushButton* cancel = kind == Kind::YesNoCancel
                                      ? box.addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole)
                                      : nullptr;
            // Return presses the default button: "Non" for YesNoDefaultNo, "Oui" for the two other
            // kinds.
            box.setDefaultButton(kind == Kind::YesNoDefaultNo ? no : yes);
            // Escape or closing the box counts as a click on this button: "Annuler" when there is
            // one, otherwise "Non". YesNo closed this way thus answers No, and YesNoCancel answers
            // Cancel.
            box.setEscapeButton(cancel ? cancel : no);
            box.exec();
            if (box.clickedButton() == yes)
                return Answer::Yes;
            if (box.clickedButton() == no || !cancel)
                return Answer::No;
            return Answer::Cancel;
        }
        }
        // Reached only by a value outside the enumeration, since each listed kind returns above.
        return Answer::Cancel;
    }
};

// Returns a reference so that set_service() can replace the shared pointer in place.
std::shared_ptr<Service>& installed() {
    static std::shared_ptr<Service> service = std::make_shared<MessageBoxService>();
    return service;
}

Answer ask(QWidget* parent, Kind kind, const QString& title, const QString& text) {
    // A copy keeps the service alive even if a handler run during the box
    // installs another one.
    const std::shared_ptr<Service> service = installed();
    return service->ask(parent, kind, title, text);
}

} // namespace

void set_service(std::shared_ptr<Service> service) {
    installed() = service ? std::move(service) : std::make_shared<MessageBoxService>();
}

void info(QWidget* parent, const QString& title, const QString& text) {
    ask(parent, Kind::Info, title, text);
}

void warning(QWidget* parent, const QString& title, const QString& text) {
    ask(parent, Kind::Warning, title, text);
}

void error(QWidget* parent, const QString& title, const QString& text) {
    ask(parent, Kind::Error, title, text);
}

bool yes_no(QWidget* parent, const QString& title, const QString& text) {
    // Any answer other than Yes, including Ok or Cancel from an installed service, counts as a
    // refusal.
    return ask(parent, Kind::YesNo, title, text) == Answer::Yes;
}

bool yes_no_default_no(QWidget* parent, const QString& title, const QString& text) {
    return ask(parent, Kind::YesNoDefaultNo, title, text) == Answer::Yes;
}

Answer yes_no_cancel(QWidget* parent, const QString& title, const QString& text) {
    const Answer answer = ask(parent, Kind::YesNoCancel, title, text);
    // An installed service may answer Ok, which this question does not offer; it becomes Cancel so
    // that callers meet only Yes, No or Cancel.
    return answer == Answer::Ok ? Answer::Cancel : answer;
}

} // namespace prompt
