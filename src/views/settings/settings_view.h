#pragma once

#include "views/base/base_view.h"
#include "views/settings/settings_section.h"

#include <QString>

#include <map>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSplitter;

// The settings screen: a navigator of sections on the left, the section
// shown on the right in one scrolling page. The screen owns the navigator
// and the single load of every setting; each section's parts (see
// section_table.h) own their widgets and their actions. It is built and
// loaded once per main-window life: refresh keeps the form as it stands.
class SettingsView : public BaseView {
    Q_OBJECT
public:
    SettingsView(QWidget* parent, AppContext* app);

    // Fills every part from one read of all settings and reloads its lists.
    void load_settings();
    // Keeps what the form holds: edits stay until saved or the screen goes.
    void refresh() override {}
    // Shows that section alone, marks its navigator label, scrolls the page
    // back to the top and lets the section's parts know.
    void show_section(const QString& key);

    // Whether the user current when the screen was built is the principal
    // doctor.
    bool is_admin() const { return m_admin; }
    // One-line boxes filled by the load from the setting under their key;
    // boxes under keys that are not settings keep what they hold.
    std::map<QString, QLineEdit*>& entries() { return m_entries; }
    const std::map<QString, QLineEdit*>& entries() const { return m_entries; }

    // The key of the section shown (empty before the first display).
    const QString& current_section() const { return m_current; }
    QLabel* navigator_label(const QString& key) const;
    QWidget* section_frame(const QString& key) const;
    QScrollArea* page() const { return m_page; }
    QScrollArea* navigator() const { return m_navigator; }
    QSplitter* splitter() const { return m_splitter; }
    // The sections' keys, in navigator order.
    QStringList section_keys() const;

    // The first built part of that type, or nullptr.
    template <class Part> Part* part() const {
        for (SettingsSection* p : m_parts)
            if (auto* found = qobject_cast<Part*>(p))
                return found;
        return nullptr;
    }

private:
    void build_ui();
    QWidget* build_navigator(QWidget* parent);
    QWidget* build_page(QWidget* parent);
    void restyle_navigator();
    void hover_label(const QString& key, bool inside);

    bool m_admin = false;
    std::map<QString, QLineEdit*> m_entries;
    std::vector<SettingsSection*> m_parts;
    std::vector<std::pair<QString, QLabel*>> m_labels;
    std::map<QString, QWidget*> m_frames;
    std::map<QString, std::vector<SettingsSection*>> m_section_parts;
    QString m_current;
    QScrollArea* m_navigator = nullptr;
    QScrollArea* m_page = nullptr;
    QSplitter* m_splitter = nullptr;
};
