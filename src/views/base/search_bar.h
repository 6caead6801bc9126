#pragma once

#include <QString>

#include <functional>

class QFrame;
class QLineEdit;
class QWidget;

// The search bar at the top of a list screen: a box with its placeholder
// and the "Rechercher" button, made inside the given parent and left for
// the caller to place.

// The entry shows the placeholder as Qt's placeholder text, so its text()
// is empty while the placeholder shows. Return in the entry and the
// "Rechercher" button call search_command with the text, an exact
// placeholder text counting as empty. Nothing is searched while typing.
struct SearchBar {
    QFrame* frame = nullptr;
    QLineEdit* entry = nullptr;
};
SearchBar create_search_bar(QWidget* parent, std::function<void(const QString&)> search_command,
                            const QString& placeholder = QStringLiteral("Rechercher..."));
