/*
 * Carries an edit window for one record from opening to closing, leaving the fields and the write
 * to subclasses. A subclass constructor starts from the empty column made here, adds its fields in
 * display order and ends with finish(), which shows the window. From then on the buttons drive it:
 * save() goes through the name check, refusal(), store() and the callback in that order, and stops
 * at the first that fails. The free functions at the end build fields with a common look.
 */
#include "views/settings/dialogs/catalogue_dialog.h"

#include "core/error.h"
#include "views/base/base_view.h"
#include "views/base/labelled_field.h"
#include "views/base/labels.h"
#include "views/base/prompt.h"
#include "views/base/rounded_button.h"
#include "views/base/style.h"
#include "views/base/styled_buttons.h"
#include "views/settings/settings_section.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

CatalogueDialog::CatalogueDialog(QWidget* parent, std::optional<qint64> id, Callback callback,
                                 const Titles& titles)
    : QDialog(parent)
    , m_id(id)
    , m_callback(std::move(callback))
    , m_missing_name(titles.missing_name) {
    // Closing deletes the dialog, so it must be created with new, and a pointer to it must not be
    // used after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(id ? titles.edit : titles.create);
    resize(titles.width, titles.height);
    set_background(this, QStringLiteral("bg"));
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(15, 10, 15, 10);
    m_body->setSpacing(6);
}

QLineEdit* CatalogueDialog::add_name_field(const QString& title, int chars, const QString& text,
                                           bool primary) {
    m_body->addWidget(dialog_title(this, title, primary));
    // save() reads m_name, so a dialog has to call this method before its save button can be used.
    m_name = dialog_entry(this, chars, text, 11);
    m_body->addWidget(m_name);
    return m_name;
}

void CatalogueDialog::finish() {
    auto* row = new QHBoxLayout;
    // Clicks arrive once the constructors are done, so save() reaches the subclass's refusal() and
    // store().
    m_save = create_styled_button(
        this, QStringLiteral("Enregistrer"), [this] { save(); }, QStringLiteral("success"));
    m_cancel = create_styled_button(
        this, QStringLiteral("Annuler"), [this] { close(); }, QStringLiteral("secondary"));
    row->addWidget(m_save);
    row->addWidget(m_cancel);
    row->addStretch(1);
    m_body->addLayout(row);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Uses the size set by the constructor's resize(): a 600 by 400 window on a 1920 by 1080
        // screen goes to (660, 340).
        move((area.width() - width()) / 2, (area.height() - height()) / 2);
    }
    // show() returns at once, unlike exec(), so the opener learns of a save through the callback
    // and not from a return value.
    show();
}

void CatalogueDialog::save() {
    // Trimmed for this test only; the entry keeps the text as typed.
    if (m_name->text().trimmed().isEmpty()) {
        prompt::error(this, QStringLiteral("Erreur"), m_missing_name);
        return;
    }
    // Asked only once a name is present, so one message shows at a time. An empty text means
    // accepted.
    if (const QString refused = refusal(); !refused.isEmpty()) {
        prompt::error(this, QStringLiteral("Erreur"), refused);
        return;
    }
    // A failed write skips the callback and the close, which leaves the typed values in place for
    // another try.
    try {
        store();
    } catch (const std::exception& failure) {
        prompt::error(this, QStringLiteral("Erreur"), db::french_message(failure));
        return;
    }
    // The record is stored (store() kept its id): a list behind that cannot
    // be reloaded is said so, and the dialog stays for a next save, which
    // updates the record.
    if (m_callback && !run_after_commit(this, m_callback))
        return;
    close();
}

QLabel* dialog_title(QWidget* parent, const QString& text, bool primary) {
    return create_text_label(parent, text, 10, primary ? QStringLiteral("primary") : QStringLiteral("text"),
                             true);
}

QLabel* dialog_hint(QWidget* parent, const QString& text, int point_size) {
    return create_text_label(parent, text, point_size, QStringLiteral("text_light"));
}

QLineEdit* dialog_entry(QWidget* parent, int chars, const QString& text, int point_size) {
    auto* entry = new QLineEdit(parent);
    set_entry_text(entry, text);
    entry->setFont(app_font(point_size));
    fix_width_chars(entry, chars);
    return entry;
}

QPlainTextEdit* dialog_text(QWidget* parent, const QString& family, int lines, const QString& text) {
    auto* box = new QPlainTextEdit(parent);
    QFont font(family, 10);
    box->setFont(font);
    box->setTabChangesFocus(true);
    box->setPlainText(text);
    // A minimum, so the layout may make the box taller. With a line spacing of 15, 4 lines give 15
    // * 4 + 10 = 70 pixels.
    box->setMinimumHeight(QFontMetrics(font).lineSpacing() * lines + 10);
    box->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; background: white; }")
                           .arg(style_color(QStringLiteral("border"))));
    return box;
}

db::Record stored_record(const std::optional<db::Record>& found) {
    // Returns a copy, which stays valid after found is gone.
    return found.value_or(db::Record());
}
