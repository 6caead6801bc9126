/*
 * Shows two lists, the recent logins and logouts and the wider activity journal, and lets them be
 * refreshed, exported to CSV and, for the journal, emptied. build() lays out both cards without
 * reading any rows; shown() then fills them through the two load methods, which clear their list
 * and query again. m_filter is the state behind the journal: the radio buttons change it through
 * set_filter(), and load_audit_log() reads it. The exports run queries of their own and so do not
 * depend on what the lists display.
 */
#include "views/settings/security_section.h"

#include "database/users.h"
#include "rules/account_rules.h"
#include "utils/csv.h"
#include "views/base/file_choice.h"
#include "views/base/labels.h"
#include "views/base/prompt.h"
#include "views/base/rounded_button.h"
#include "views/base/striped_list.h"
#include "views/base/style.h"
#include "views/base/styled_buttons.h"
#include "views/settings/settings_view.h"

#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

const QString kUnknown = QStringLiteral("inconnu");

// A null username is shown as kUnknown, while a name that is merely empty stays empty. The lists
// and the exports both go through here, so they agree.
QString user_of(const db::Record& entry) {
    const QString name = entry.text(u"username");
    return entry[u"username"].is_null() ? kUnknown : name;
}

// Puts a striped list into the column and gives back its tree, which the caller keeps for filling.
// The alignment reaches the headings only; cells get theirs when rows are loaded.
QTreeWidget* add_list(QWidget* card, QVBoxLayout* column, const std::vector<ListColumn>& columns, int rows,
                      Qt::Alignment alignment) {
    const QStringList headings = headings_of(columns);
    const StripedList list = create_treeview(card, headings, rows);
    for (int c = 0; c < headings.size(); ++c)
        list.tree->headerItem()->setTextAlignment(c, alignment);
    set_column_widths(list.tree, columns);
    // The page is as tall as its sections need: the lists keep their rows.
    list.tree->setMinimumHeight(list.tree->sizeHint().height());
    column->addWidget(list.frame);
    return list.tree;
}

// Asks where to save; once a path is chosen, reads the rows, writes the
// file whole in place of any earlier one and says where it went.
void export_csv(QWidget* parent, const QString& title, const QString& file_name, const QStringList& header,
                const std::function<std::vector<db::Params>()>& rows, const QString& notice) {
    const QString path = file_choice::save_file(
        parent, {title, QStringLiteral("csv"), QStringLiteral("CSV (*.csv)"), file_name});
    // An empty path means that no file was chosen; rows() has not run yet, so cancelling costs no
    // query.
    if (path.isEmpty())
        return;
    utils::write_file(path, utils::csv_document(header, rows()));
    prompt::info(parent, QStringLiteral("Export"), notice + u'\n' + QDir::toNativeSeparators(path));
}

QLabel* hint(QWidget* parent, const QString& text) {
    return create_text_label(parent, text, 8, QStringLiteral("text_secondary"));
}

} // namespace

void SecuritySection::build(QWidget* frame) {
    QFrame* connections = add_section_card(frame, QStringLiteral("Historique des connexions"));
    QVBoxLayout* column = card_column(connections);
    column->addWidget(
        hint(connections, QStringLiteral("Dernières connexions et deconnexions des utilisateurs.")));
    m_conn_tree = add_list(connections, column,
                           {{QStringLiteral("Date"), 100, {QStringLiteral("0000-00-00")}},
                            {QStringLiteral("Heure"), 80, {QStringLiteral("00:00:00")}},
                            {QStringLiteral("Utilisateur"), 150},
                            {QStringLiteral("Action"), 120, {QStringLiteral("Deconnexion")}}},
                           8, Qt::AlignCenter);
    auto* conn_buttons = new QHBoxLayout;
    conn_buttons->addWidget(create_styled_button(
        connections, QStringLiteral("Actualiser"), [this] { load_connection_history(); },
        QStringLiteral("secondary")));
    conn_buttons->addWidget(create_styled_button(
        connections, QStringLiteral("Exporter CSV"), [this] { export_connection_history_csv(); },
        QStringLiteral("secondary")));
    conn_buttons->addStretch(1);
    column->addLayout(conn_buttons);

    QFrame* journal = add_section_card(frame, QStringLiteral("Journal d'activite"));
    // From here on column means the journal card's layout, no longer the connection card's.
    column = card_column(journal);
    column->addWidget(
        hint(journal,
             QStringLiteral(
                 "Toutes les actions enregistrees dans l'application (connexions, modifications, etc.).")));
    auto* filters = new QHBoxLayout;
    filters->addWidget(
        create_text_label(journal, QStringLiteral("Filtrer:"), 9, QStringLiteral("text_secondary")));
    for (const QString& f : account_rules::audit_filters()) {
        auto* radio = new QRadioButton(f, journal);
        radio->setFont(app_font(9));
        // Ticked before the connection below is made, so that the initial choice sends no toggle
        // to set_filter(). That matters because m_audit_tree is still null at this point and
        // load_audit_log() would use it.
        radio->setChecked(f == m_filter);
        // Radio buttons with the same parent exclude one another, so one click toggles two of
        // them: the old one off, the new one on. Acting on the latter alone gives one reload per
        // click. f is captured by value because the loop's reference is gone by the time of a
        // click.
        connect(radio, &QRadioButton::toggled, this, [this, f](bool on) {
            if (on)
                run_guarded(&view(), [this, f] { set_filter(f); });
        });
        filters->addWidget(radio);
        m_filter_buttons.push_back(radio);
    }
    filters->addStretch(1);
    column->addLayout(filters);
    m_audit_tree = add_list(journal, column,
                            {{QStringLiteral("Date"), 90, {QStringLiteral("0000-00-00")}},
                             {QStringLiteral("Heure"), 70, {QStringLiteral("00:00:00")}},
                             {QStringLiteral("Utilisateur"), 120},
                             {QStringLiteral("Action"), 80, {QStringLiteral("LOGOUT")}},
                             {QStringLiteral("Type"), 100},
                             {QStringLiteral("Details"), 250}},
                            12, Qt::AlignLeft | Qt::AlignVCenter);
    auto* journal_buttons = new QHBoxLayout;
    journal_buttons->addWidget(create_styled_button(
        journal, QStringLiteral("Actualiser"), [this] { load_audit_log(); }, QStringLiteral("secondary")));
    journal_buttons->addWidget(create_styled_button(
        journal, QStringLiteral("Exporter CSV"), [this] { export_audit_csv(); },
        QStringLiteral("secondary")));
    journal_buttons->addStretch(1);
    if (view().is_admin()) {
        m_clear = create_styled_button(
            journal, QStringLiteral("Vider le journal"), [this] { clear_audit_log(); },
            QStringLiteral("danger"));
        journal_buttons->addWidget(m_clear);
    }
    column->addLayout(journal_buttons);
    QLabel* note = create_text_label(
        journal, QStringLiteral("La gestion des mots de passe se trouve dans la section Cabinet."), 8,
        QStringLiteral("text_light"));
    QFont italic = note->font();
    italic.setItalic(true);
    note->setFont(italic);
    column->addWidget(note);
}

void SecuritySection::shown() {
    load_connection_history();
    load_audit_log();
}

// Replaces the whole list, asking for CONNECTION_ROWS entries. clear() deletes the old items, and
// addTopLevelItems() hands the new ones over to the tree, which then owns them. The stripes are
// redone last, once the new rows are in place.
void SecuritySection::load_connection_history() {
    m_conn_tree->clear();
    const db::Records entries = db::get_connection_history(CONNECTION_ROWS);
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(entries.size()));
    for (const db::Record& e : entries) {
        const auto [date, time] = account_rules::audit_time_display(e.text(u"timestamp"));
        auto* item = new QTreeWidgetItem(
            QStringList{date, time, user_of(e), account_rules::connection_action_word(e.text(u"action"))});
        for (int c = 0; c < 4; ++c)
            item->setTextAlignment(c, Qt::AlignCenter);
        items << item;
    }
    m_conn_tree->addTopLevelItems(items);
    restripe(m_conn_tree);
}

void SecuritySection::load_audit_log() {
    m_audit_tree->clear();
    // "Tout" is the screen's word for no filter, so it is turned into an empty action, the same
    // value that export_audit_csv() passes; any other label is handed on as it stands.
    const db::Records entries =
        db::get_audit_entries(m_filter == QLatin1String("Tout") ? QString() : m_filter, JOURNAL_ROWS);
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(entries.size()));
    for (const db::Record& e : entries) {
        const auto [date, time] = account_rules::audit_time_display(e.text(u"timestamp"));
        items << new QTreeWidgetItem(QStringList{date, time, user_of(e), e.text(u"action"),
                                                 e.text(u"entity_type"), e.text(u"details")});
    }
    m_audit_tree->addTopLevelItems(items);
    restripe(m_audit_tree);
}

// Keeps the buttons and m_filter in step whichever side starts the change. Called with a filter
// whose button is off, it only ticks that button; the toggle calls back, the button is now on,
// nothing matches, and this second pass stores the filter and reloads. A click arrives directly in
// that second state. A filter without a button is still stored and loaded, leaving the buttons as
// they were.
void SecuritySection::set_filter(const QString& filter) {
    for (QRadioButton* radio : m_filter_buttons)
        if (radio->text() == filter && !radio->isChecked()) {
            radio->setChecked(true); // its toggle comes back here
            return;
        }
    m_filter = filter;
    load_audit_log();
}

void SecuritySection::export_connection_history_csv() {
    export_csv(
        &view(), QStringLiteral("Exporter l'historique"), QStringLiteral("historique_connexions.csv"),
        {QStringLiteral("Date/Heure"), QStringLiteral("Utilisateur"), QStringLiteral("Action"),
         QStringLiteral("Details")},
        [] {
            std::vector<db::Params> rows;
            // Passes -1 where the list passes CONNECTION_ROWS, so the file does not share the
            // screen's figure of 200. The timestamp is written undivided, and the details, which
            // the list has no column for, are added.
            for (const db::Record& e : db::get_connection_history(-1))
                rows.push_back({e.text(u"timestamp"), user_of(e),
                                account_rules::connection_action_word(e.text(u"action")),
                                e.text(u"details")});
            return rows;
        },
        QStringLiteral("Historique exporte vers:"));
}

void SecuritySection::export_audit_csv() {
    export_csv(
        &view(), QStringLiteral("Exporter le journal"), QStringLiteral("journal_activite.csv"),
        {QStringLiteral("Date/Heure"), QStringLiteral("Utilisateur"), QStringLiteral("Action"),
         QStringLiteral("Type"), QStringLiteral("ID Entite"), QStringLiteral("Details")},
        [] {
            std::vector<db::Params> rows;
            // Asks with an empty action and not with m_filter, so narrowing the list on screen
            // does not narrow the file. The values have to follow the order of the header above.
            for (const db::Record& e : db::get_audit_entries(QString(), -1))
                rows.push_back({e.text(u"timestamp"), user_of(e), e.text(u"action"), e.text(u"entity_type"),
                                e.text(u"entity_id"), e.text(u"details")});
            return rows;
        },
        QStringLiteral("Journal exporte vers:"));
}

// The button is made only for the principal doctor, but the method is public, so it checks again
// before asking anything.
void SecuritySection::clear_audit_log() {
    // The journal is what the practice can show afterwards of who did what:
    // only the principal doctor may empty it.
    if (!view().is_admin())
        return view().show_error(
            QStringLiteral("Seul le medecin principal peut vider le journal d'activite."));
    if (!prompt::yes_no_default_no(
            &view(), QStringLiteral("Confirmer"),
            QStringLiteral("Voulez-vous vraiment vider tout le journal d'activite ?\n\n"
                           "Cette action est irreversible.")))
        return;
    db::clear_audit_log();
    // Both lists are read afresh, because the connections come from the same log as the journal.
    load_audit_log();
    load_connection_history();
    prompt::info(&view(), QStringLiteral("Succes"), QStringLiteral("Journal d'activite vide."));
}
