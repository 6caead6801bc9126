/*
 * Manages the doctors' accounts in the settings screen, with a form that depends on
 * view().is_admin(). build creates the widgets, load fills them, and the button handlers check the
 * input, store it and then report. The principal's name and password boxes, and those of the
 * own-password form, are shared through view().entries(), so the keys registered while building
 * must match the ones the handlers look up. Replacement doctors are shown as blocks kept in
 * m_blocks, and these are rebuilt from the database after a successful save or deletion.
 */
#include "views/settings/accounts_section.h"

#include "database/users.h"
#include "rules/account_rules.h"
#include "views/base/labelled_field.h"
#include "views/base/labels.h"
#include "views/base/prompt.h"
#include "views/base/rounded_button.h"
#include "views/base/style.h"
#include "views/base/styled_buttons.h"
#include "views/settings/access_widgets.h"
#include "views/settings/settings_view.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kSuccess = QStringLiteral("Succes");
const QString kDuplicate = QStringLiteral("Cet identifiant est deja utilise.");

QLabel* hint(QWidget* parent, const QString& text) {
    return create_text_label(parent, text, 7, QStringLiteral("text_light"));
}

// Whether typed is the account's password.
bool is_password_of(const db::Record& account, const QString& typed) {
    return db::verify_password(typed, account.text(u"password_hash"), account.text(u"salt"));
}

// The box with a hint after it, on the box's line of the grid.
void follow_with_hint(QGridLayout* grid, int row, QLineEdit* box, const QString& text) {
    // A widget sits in one layout at a time, so the box leaves its grid cell before it joins the
    // horizontal line, which then takes over the same cell in column 1. The box itself is not
    // recreated, so a pointer the caller already holds stays valid.
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    grid->removeWidget(box);
    line->addWidget(box);
    line->addWidget(hint(grid->parentWidget(), text));
    line->addStretch(1);
    grid->addLayout(line, row, 1);
}

} // namespace

void AccountsSection::build(QWidget* frame) {
    // The accounts continue in the last card the frame holds, and a new card is made just when
    // there is none. Where this block appears therefore depends on which section was built before
    // it.
    QFrame* card = last_section_card(frame);
    if (!card)
        card = add_section_card(frame, QStringLiteral("Informations du cabinet"));
    QVBoxLayout* column = card_column(card);
    const bool admin = view().is_admin();
    if (admin)
        build_principal(card, column);

    add_separator(card, column);
    auto* header = new QHBoxLayout;
    header->addWidget(block_heading(card, admin ? QStringLiteral("Medecins associes / Remplacants")
                                                : QStringLiteral("Mon compte")));
    header->addStretch(1);
    if (admin) {
        m_add = new QPushButton(QStringLiteral("+"), card);
        m_add->setFlat(true);
        m_add->setFont(app_font(11, true));
        m_add->setCursor(Qt::PointingHandCursor);
        m_add->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; "
                                            "padding: 2px 10px; }")
                                 .arg(style_color(QStringLiteral("success"))));
        m_add->setAccessibleName(QStringLiteral("Ajouter un medecin"));
        // A click passes no account, so the new block starts without a user_id and nothing reaches
        // the database until its own save button is used.
        connect(m_add, &QPushButton::clicked, this,
                [this] { run_guarded(&view(), [this] { add_replace_doctor_block(); }); });
        header->addWidget(m_add);
    }
    column->addLayout(header);

    // The container exists for both roles, but load fills it for an administrator alone. For a
    // replacement doctor it stays empty and the own-password form follows it.
    m_container = new QWidget(card);
    m_container_column = new QVBoxLayout(m_container);
    m_container_column->setContentsMargins(0, 0, 0, 0);
    m_container_column->setSpacing(8);
    column->addWidget(m_container);
    if (!admin)
        build_own_password_block(card, column);
}

// Builds the form that save_principal reads back. The name and password boxes go into
// view().entries(), while the identifier and the switch are kept as members, because load fills
// those two itself.
void AccountsSection::build_principal(QWidget* card, QVBoxLayout* column) {
    add_separator(card, column);
    column->addWidget(block_heading(card, QStringLiteral("Medecin principal - Compte")));
    QGridLayout* grid = add_account_grid(card, column);
    auto& entries = view().entries();
    m_principal_id = add_account_row(grid, 0, QStringLiteral("Identifiant"));
    QLineEdit* name = add_account_row(grid, 1, QStringLiteral("Nom du medecin"));
    // The row is built first and its box moved afterwards; name still points to the same box when
    // it is registered below.
    follow_with_hint(grid, 1, name,
                     QStringLiteral("Utilise pour [NOM_MEDECIN] dans les documents et ordonnances"));
    entries[QStringLiteral("doctor_display_name")] = name;
    entries[QStringLiteral("old_pw")] =
        as_password_box(add_account_row(grid, 2, QStringLiteral("Ancien MDP:")));
    entries[QStringLiteral("new_pw")] =
        as_password_box(add_account_row(grid, 3, QStringLiteral("Nouveau MDP:")));
    entries[QStringLiteral("confirm_pw")] =
        as_password_box(add_account_row(grid, 4, QStringLiteral("Confirmer:")));

    m_skip_login =
        new QCheckBox(QStringLiteral("Je ne veux pas de mot de passe a l'ouverture de l'application"), card);
    m_skip_login->setFont(app_font(8));
    column->addWidget(m_skip_login);
    m_principal_save = create_styled_button(
        card, QStringLiteral("Enregistrer"), [this] { save_principal(); }, QStringLiteral("success"));
    column->addWidget(m_principal_save, 0, Qt::AlignLeft);
}

// Built when the user is not an administrator. The keys start with repl_, which keeps them apart
// from the principal's password boxes, and change_own_password looks up the same three.
void AccountsSection::build_own_password_block(QWidget* card, QVBoxLayout* column) {
    QGridLayout* grid = add_account_grid(card, column);
    auto& entries = view().entries();
    entries[QStringLiteral("repl_old_pw")] =
        as_password_box(add_account_row(grid, 0, QStringLiteral("Ancien MDP:")));
    entries[QStringLiteral("repl_new_pw")] =
        as_password_box(add_account_row(grid, 1, QStringLiteral("Nouveau MDP:")));
    entries[QStringLiteral("repl_confirm_pw")] =
        as_password_box(add_account_row(grid, 2, QStringLiteral("Confirmer:")));
    m_own_save = create_styled_button(
        card, QStringLiteral("Modifier mon MDP"), [this] { change_own_password(); },
        QStringLiteral("warning"));
    column->addWidget(m_own_save, 0, Qt::AlignLeft);
}

void AccountsSection::load(const SettingsMap& settings) {
    // Without administrator rights build_principal did not run, so m_principal_id and m_skip_login
    // are still null and must not be touched here.
    if (!view().is_admin())
        return;
    set_entry_text(m_principal_id, db::principal_username());
    // The frame's load fills the name from its entry; absent, it stays empty.
    fill_switch(m_skip_login, settings.value(QStringLiteral("skip_login")));
    // Also discards the blocks of an earlier load, so loading twice does not show a doctor twice.
    refresh_replace_doctor_blocks();
}

// Runs its checks in order and stops at the first refusal: identifier present, account found,
// password rules met, old password correct. The database is written by one call after all of them,
// so a refused form changes nothing.
void AccountsSection::save_principal() {
    auto& entries = view().entries();
    const QString username = m_principal_id->text().trimmed();
    if (username.isEmpty())
        return view().show_error(QStringLiteral("L'identifiant ne peut pas etre vide."));
    db::Record* current = view().current_user();
    // The account is looked up by the signed-in name, not by the typed one, because the typed
    // identifier may be a new name. If "admin" types "cabinet", the look-up uses "admin" and the
    // save then renames that account. With no signed-in record, or one without a username, the
    // name falls back to "admin".
    QString current_name = current ? current->text(u"username") : QString();
    if (current_name.isEmpty())
        current_name = QStringLiteral("admin");
    const auto account = db::get_user(0, current_name);
    if (!account)
        return view().show_error(QStringLiteral("Utilisateur introuvable."));

    QLineEdit* old_pw = entries.at(QStringLiteral("old_pw"));
    QLineEdit* new_pw = entries.at(QStringLiteral("new_pw"));
    QLineEdit* confirm = entries.at(QStringLiteral("confirm_pw"));
    if (const QString refusal =
            account_rules::principal_password_error(old_pw->text(), new_pw->text(), confirm->text());
        !refusal.isEmpty())
        return view().show_error(refusal);
    // An empty old-password box skips this comparison. principal_password_error above is therefore
    // the one place here that can refuse a new password typed without the old one.
    if (!old_pw->text().isEmpty() && !is_password_of(*account, old_pw->text()))
        return view().show_error(QStringLiteral("Ancien MDP incorrect."));

    const QString display_name = entries.at(QStringLiteral("doctor_display_name"))->text().trimmed();
    // The row is named by its id, so the username can change in the same call. A duplicate name
    // returns before the shared record is updated, which keeps that record equal to what is
    // stored.
    if (db::save_principal_account(account->integer(u"id"), username, new_pw->text(), display_name,
                                   m_skip_login->isChecked()) == db::AccountSave::DuplicateUsername)
        return view().show_error(kDuplicate);
    // Every screen shares this record: later look-ups use the new name.
    if (current)
        current->set(QStringLiteral("username"), username);
    // After a password change the old one typed here no longer matches, so leaving it in place
    // would make a second click fail. Without a new password the boxes stay as they are.
    if (!new_pw->text().isEmpty()) {
        old_pw->clear();
        new_pw->clear();
        confirm->clear();
    }
    prompt::info(&view(), kSuccess, QStringLiteral("Medecin principal enregistre."));
}

// Two owners share a block: m_blocks owns the DoctorBlock struct, while Qt owns the frame and the
// widgets in it through m_container. Whoever removes a block has to deal with both. The returned
// reference survives growth of the vector, since the struct lives on the heap, but it ends when
// the block is removed or the list is refreshed.
AccountsSection::DoctorBlock& AccountsSection::add_replace_doctor_block(const db::Record* account) {
    auto block = std::make_unique<DoctorBlock>();
    // The button handlers below capture this raw pointer. Moving the unique_ptr into m_blocks does
    // not move the struct, so the address stays right.
    DoctorBlock* b = block.get();
    b->frame = new QFrame(m_container);
    b->frame->setFrameShape(QFrame::StyledPanel);
    b->frame->setFrameShadow(QFrame::Sunken);
    b->frame->setObjectName(QStringLiteral("replace_doctor_block"));
    // The rule names the object because QLabel derives from QFrame: a plain QFrame selector would
    // draw the border round the labels inside the block too.
    b->frame->setStyleSheet(QStringLiteral("QFrame#replace_doctor_block { border: 1px groove %1; }")
                                .arg(style_color(QStringLiteral("border"))));
    auto* column = new QVBoxLayout(b->frame);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    QGridLayout* grid = add_account_grid(b->frame, column);
    b->id_entry = add_account_row(grid, 0, QStringLiteral("Identifiant"));
    b->name_entry = add_account_row(grid, 1, QStringLiteral("Nom du medecin"));
    follow_with_hint(grid, 1, b->name_entry,
                     QStringLiteral("Utilise pour [NOM_MEDECIN] quand ce medecin est connecte"));
    b->pw_entry = as_password_box(add_account_row(grid, 2, QStringLiteral("Nouveau MDP:")));
    b->pw_confirm = as_password_box(add_account_row(grid, 3, QStringLiteral("Confirmer:")));
    // The password boxes stay empty for a stored account, and save_replace_doctor reads that as no
    // change of password.
    if (account) {
        b->user_id = account->integer(u"id");
        set_entry_text(b->id_entry, account->text(u"username"));
        // Trimming removes the blank that joining leaves at one end when the first or the last
        // name is missing.
        set_entry_text(b->name_entry,
                       (account->text(u"first_name") + u' ' + account->text(u"last_name")).trimmed());
    }
    auto* buttons = new QHBoxLayout;
    b->save = create_styled_button(
        b->frame, QStringLiteral("Enregistrer"), [this, b] { save_replace_doctor(*b); },
        QStringLiteral("success"));
    b->remove = create_styled_button(
        b->frame, QStringLiteral("Supprimer"), [this, b] { delete_replace_doctor(*b); },
        QStringLiteral("danger"));
    buttons->addWidget(b->save);
    buttons->addWidget(b->remove);
    buttons->addStretch(1);
    column->addLayout(buttons);
    m_container_column->addWidget(b->frame);
    m_blocks.push_back(std::move(block));
    return *b;
}

// Takes a block off the form without touching the database. The struct is destroyed before this
// returns, so the reference is dead afterwards and the caller must not use it again.
void AccountsSection::remove_block(DoctorBlock& block) {
    // The block's own button may be running: the frame goes once it returns.
    block.frame->hide();
    block.frame->deleteLater();
    // Blocks are compared by address, because unsaved ones have no user_id to tell them apart.
    std::erase_if(m_blocks, [&block](const auto& b) { return b.get() == &block; });
}

// Rebuilds the whole list from the stored accounts, so references to earlier blocks are invalid
// afterwards.
void AccountsSection::refresh_replace_doctor_blocks() {
    for (auto& b : m_blocks) {
        // deleteLater waits for the event loop. Hiding the frame first keeps the old block from
        // showing beside its replacement, and keeps its buttons, which point to a struct about to
        // be destroyed, from being clicked.
        b->frame->hide();
        b->frame->deleteLater();
    }
    m_blocks.clear();
    // The block copies the texts and the id it needs, so the record has to live no longer than the
    // call.
    for (const db::Record& account : db::get_replacement_doctors())
        add_replace_doctor_block(&account);
}

// Creates or updates an account, depending on whether the block has a user_id. A refusal returns
// before anything is stored and leaves the typed text in place for correction.
void AccountsSection::save_replace_doctor(DoctorBlock& block) {
    const QString username = block.id_entry->text().trimmed();
    const QString name = block.name_entry->text().trimmed();
    const QString password = block.pw_entry->text().trimmed();
    const QString confirm = block.pw_confirm->text().trimmed();
    if (username.isEmpty())
        return view().show_error(QStringLiteral("L'identifiant est obligatoire."));
    if (name.isEmpty())
        return view().show_error(QStringLiteral("Le nom du medecin est obligatoire."));
    const QString mismatch = QStringLiteral("Les MDP ne correspondent pas.");
    if (block.user_id) {
        // The doctor's own id goes along with the name, so that his unchanged identifier can be
        // told from one that belongs to another account.
        if (db::username_taken(username, block.user_id))
            return view().show_error(kDuplicate);
        // An existing doctor keeps his password when none is typed.
        if (!password.isEmpty() && password != confirm)
            return view().show_error(mismatch);
    } else {
        if (password.isEmpty())
            return view().show_error(
                QStringLiteral("Le mot de passe est obligatoire pour un nouveau medecin."));
        if (password != confirm)
            return view().show_error(mismatch);
    }
    // The form has a single name box while the account stores two fields; add_replace_doctor_block
    // joins them again for display.
    const auto [first, last] = account_rules::split_doctor_name(name);
    // The result is tested even though an existing doctor's name was checked above: a new doctor
    // had no such look-up, so this is where his duplicate identifier is reported.
    if (db::save_replacement_doctor(block.user_id, username, first, last, password) ==
        db::AccountSave::DuplicateUsername)
        return view().show_error(kDuplicate);
    prompt::info(&view(), kSuccess, QStringLiteral("Medecin '%1' enregistre.").arg(name));
    // The refresh replaces the blocks, this one included, so nothing after this line may use
    // block. A doctor saved for the first time gets a block that carries his user_id.
    view().after_commit([this] { refresh_replace_doctor_blocks(); });
}

void AccountsSection::delete_replace_doctor(DoctorBlock& block) {
    // Nothing is stored for a block without user_id, so it goes at once and no question is asked.
    if (!block.user_id)
        return remove_block(block);
    // The name is only for the messages. If its box was emptied, the identifier stands in, so the
    // question still says who is meant.
    QString name = block.name_entry->text().trimmed();
    if (name.isEmpty())
        name = block.id_entry->text().trimmed();
    if (!prompt::yes_no_default_no(&view(), QStringLiteral("Confirmer"),
                                   QStringLiteral("Supprimer le medecin '%1' ?").arg(name)))
        return;
    // A false result means the account was kept. The block then stays on the form and the message
    // gives the reason.
    if (!db::delete_replacement_doctor(*block.user_id))
        return view().show_error(
            QStringLiteral("Le medecin '%1' a un historique dans les dossiers (connexions, journal "
                           "d'activite) et ne peut pas etre supprime.")
                .arg(name));
    prompt::info(&view(), kSuccess, QStringLiteral("Medecin '%1' supprime.").arg(name));
    view().after_commit([this] { refresh_replace_doctor_blocks(); });
}

// Changes the password of the signed-in doctor. The rules on the three boxes are checked first,
// then the old password against the stored hash, and the new one is written after both have
// passed.
void AccountsSection::change_own_password() {
    auto& entries = view().entries();
    QLineEdit* old_pw = entries.at(QStringLiteral("repl_old_pw"));
    QLineEdit* new_pw = entries.at(QStringLiteral("repl_new_pw"));
    QLineEdit* confirm = entries.at(QStringLiteral("repl_confirm_pw"));
    if (const QString refusal =
            account_rules::own_password_error(old_pw->text(), new_pw->text(), confirm->text());
        !refusal.isEmpty())
        return view().show_error(refusal);
    const db::Record* current = view().current_user();
    const auto account = db::get_user(0, current ? current->text(u"username") : QString());
    // The test for a missing account comes first, so the empty optional is not dereferenced. No
    // account and a wrong password end in the same message.
    if (!account || !is_password_of(*account, old_pw->text()))
        return view().show_error(QStringLiteral("Ancien MDP incorrect."));
    db::set_user_password(account->integer(u"id"), new_pw->text());
    prompt::info(&view(), kSuccess, QStringLiteral("Votre mot de passe a ete modifie."));
    old_pw->clear();
    new_pw->clear();
    confirm->clear();
}
