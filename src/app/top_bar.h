#pragma once

#include "app/screens.h"
#include "core/record.h"

#include <QDateTime>
#include <QFrame>
#include <QString>
#include <QStringList>

#include <optional>

class AutocompleteEntry;
class QLabel;
class QTimer;

// Clock of the top bar: "05/03  14:07".
QString clock_text(const QDateTime& moment);
// "[type] text - detail" of one global search result; "[type] text" when
// it has no detail.
QString search_display_text(const db::Record& result);
// The screen that shows results of that type; empty for the others.
QString search_target_screen(const QString& type);

// The band above the screens: the page title, the global search, the
// notice of the daily copy and the clock. The search field's placeholder
// follows its focus here; a chosen result leaves through screen_chosen.
class TopBar : public QFrame {
    Q_OBJECT
public:
    // The title keeps the width of the longest label of the table.
    TopBar(QWidget* parent, const ScreenTable& screens);

    void set_title(const QString& title);

    // The search's suggestions for the text; raises what the data store
    // raises.
    QStringList global_search_fetch(const QString& text);
    // Asks for the screen of the result shown as chosen; nothing before a
    // fetch or for a text that is not among the last results.
    void global_search_select(const QString& chosen);

    QLabel* page_title() const { return m_page_title; }
    AutocompleteEntry* global_search() const { return m_global_search; }
    QLabel* clock_label() const { return m_clock_label; }
    const QTimer* clock_timer() const { return m_clock_timer; }
    // "Sauvegarde du jour en cours...", hidden until the daily copy begins.
    QLabel* backup_status() const { return m_backup_status; }

signals:
    void screen_chosen(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* build_search_box();
    void on_search_focus();
    void on_search_blur();
    void update_clock();

    std::optional<db::Records> m_search_results;
    QLabel* m_page_title = nullptr;
    AutocompleteEntry* m_global_search = nullptr;
    QLabel* m_backup_status = nullptr;
    QLabel* m_clock_label = nullptr;
    QTimer* m_clock_timer = nullptr;
};
