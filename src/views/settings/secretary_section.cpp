/*
 * Shows and stores what governs the secretary's access: a password, a set of permissions and the
 * acts delegated to her. build() creates the widgets and pairs each tick box with its permission
 * key or act id; load() and save_secretary_settings() walk those same pairs, so build() must come
 * first. The password travels one way: load() leaves its box alone, and saving stores a digest
 * with its salt instead of the text.
 */
#include "views/settings/secretary_section.h"

#include "database/catalogues.h"
#include "database/settings.h"
#include "rules/account_rules.h"
#include "views/base/labels.h"
#include "views/base/prompt.h"
#include "views/base/style.h"
#include "views/base/styled_buttons.h"
#include "views/settings/access_widgets.h"
#include "views/settings/settings_view.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("Secretaire");
const QString kHashKey = QStringLiteral("secretary_password_hash");
const QString kSaltKey = QStringLiteral("secretary_password_salt");
const QString kPermissionsKey = QStringLiteral("secretary_permissions");
const QString kActsKey = QStringLiteral("secretary_allowed_acts");

QLabel* hint(QWidget* parent, const QString& text, int point_size, const QString& colour) {
    auto* label = create_text_label(parent, text, point_size, colour);
    label->setWordWrap(true);
    return label;
}

QCheckBox* check_box(QWidget* parent, const QString& text) {
    auto* box = new QCheckBox(text, parent);
    box->setFont(app_font(8));
    return box;
}

} // namespace

void SecretarySection::build(QWidget* frame) {
    const bool admin = view().is_admin();
    QFrame* card = add_section_card(frame, QStringLiteral("Module Secretaire"));
    QVBoxLayout* column = card_column(card);
    column->addWidget(hint(
        card,
        QStringLiteral("Le module secretaire (DrCalvenor_Secretaire.exe) s'installe sur le poste de la "
                       "secretaire.\nIl permet de gerer les patients et l'agenda depuis un autre poste du "
                       "reseau.\nLa configuration du chemin reseau se fait depuis le module secretaire."),
        8, QStringLiteral("text_secondary")));

    add_separator(card, column);
    column->addWidget(
        create_text_label(card, QStringLiteral("Mot de passe secretaire"), 9, QStringLiteral("text"), true));
    column->addWidget(hint(card,
                           QStringLiteral("Definissez un mot de passe que la secretaire devra saisir pour se "
                                          "connecter.\nSi vide, l'acces secretaire est bloque."),
                           7, QStringLiteral("text_light")));
    QGridLayout* grid = add_account_grid(card, column);
    m_password = as_password_box(add_account_row(grid, 0, QStringLiteral("Mot de passe:")));
    m_password->setReadOnly(!admin);

    add_separator(card, column);
    column->addWidget(
        create_text_label(card, QStringLiteral("Permissions secretaire"), 9, QStringLiteral("text"), true));
    for (const auto& p : account_rules::secretary_permissions()) {
        QCheckBox* box = check_box(card, QString::fromUtf8(p.label));
        // This initial tick is what stays on screen when read_permissions() gives load() nothing.
        box->setChecked(p.initially);
        box->setEnabled(admin);
        column->addWidget(box);
        m_permissions.emplace_back(QString::fromLatin1(p.key), box);
    }

    add_separator(card, column);
    column->addWidget(create_text_label(card, QStringLiteral("Actes delegues a la secretaire"), 9,
                                        QStringLiteral("text"), true));
    column->addWidget(hint(card,
                           QStringLiteral("Cochez les actes que la secretaire est autorisee a pratiquer "
                                          "(injection, pansement, glycemie...)."),
                           7, QStringLiteral("text_light")));
    // The acts are read once, while the card is being built, so an act added later needs a new
    // build to appear here.
    for (const db::Record& act : db::get_medical_acts()) {
        // The act coded C is left out: having no box, its id cannot reach the saved list, which is
        // drawn from m_acts alone.
        if (act.text(u"code") == QLatin1String("C"))
            continue;
        QCheckBox* box = check_box(card, act.text(u"name") + QStringLiteral(" (") + act.text(u"code") + u')');
        box->setEnabled(admin);
        column->addWidget(box);
        m_acts.emplace_back(act.integer(u"id"), box);
    }

    if (admin) {
        m_save = create_styled_button(
            card, QStringLiteral("Enregistrer secretaire"), [this] { save_secretary_settings(); },
            QStringLiteral("success"));
        column->addWidget(m_save, 0, Qt::AlignLeft);
    }
}

void SecretarySection::load(const SettingsMap& settings) {
    // Without a result from read_permissions() the loop is skipped and the boxes keep their
    // present state. A setting that was never stored is read as an empty JSON object.
    if (const auto ticked = account_rules::read_permissions(setting_or(settings, kPermissionsKey, "{}")))
        for (auto& [key, box] : m_permissions)
            box->setChecked(ticked->at(key));
    const std::vector<qint64> allowed =
        account_rules::read_allowed_acts(setting_or(settings, kActsKey, "[]"));
    // Every act box is set one way or the other, so no earlier tick lingers. With allowed ids 2
    // and 5 and boxes for 2, 3 and 5, box 3 ends up clear and the other two ticked.
    for (auto& [id, box] : m_acts)
        box->setChecked(std::find(allowed.begin(), allowed.end(), id) != allowed.end());
}

void SecretarySection::save_secretary_settings() {
    // What the secretary may do, and whether she may log in at all, is the
    // principal doctor's decision alone.
    if (!view().is_admin())
        return view().show_error(
            QStringLiteral("Seul le medecin principal peut modifier les parametres du module secretaire."));
    std::map<QString, bool> ticked;
    // The permissions are recorded with their false values too, whereas the acts below are kept as
    // a list of the ticked ids alone.
    for (const auto& [key, box] : m_permissions)
        ticked[key] = box->isChecked();
    std::vector<qint64> acts;
    for (const auto& [id, box] : m_acts)
        if (box->isChecked())
            acts.push_back(id);

    db::SettingValues values;
    // Outer spaces are dropped, so a password made only of spaces counts as none typed.
    const QString password = m_password->text().trimmed();
    // There are three outcomes. A typed password replaces digest and salt together. With an empty
    // box and no digest stored, both are written empty without a question. With an empty box and a
    // digest in place, yes clears both, while no leaves values empty, so the stored password is
    // untouched and just the permissions and acts are saved.
    if (!password.isEmpty()) {
        const QString salt = account_rules::new_secretary_salt();
        values = {{kHashKey, account_rules::secretary_digest(password, salt)}, {kSaltKey, salt}};
    } else if (db::get_setting(kHashKey).isEmpty() ||
               prompt::yes_no_default_no(
                   &view(), kTitle,
                   QStringLiteral("Aucun mot de passe n'est saisi : l'acces de la secretaire sera bloque.\n\n"
                                  "Bloquer l'acces secretaire ?"))) {
        values = {{kHashKey, QString()}, {kSaltKey, QString()}};
    }
    // Appended after the branches above, because an assignment to values there replaces the whole
    // list.
    values.emplace_back(kPermissionsKey, account_rules::permissions_json(ticked));
    values.emplace_back(kActsKey, account_rules::allowed_acts_json(acts));
    // One transaction: the secretary program never reads a new digest with
    // an old salt.
    db::set_settings(values);
    prompt::info(&view(), kTitle, QStringLiteral("Parametres du module secretaire enregistres."));
}
