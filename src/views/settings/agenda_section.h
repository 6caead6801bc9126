#pragma once

#include "views/settings/settings_section.h"

#include <array>

class QCheckBox;

// The agenda's day (first slot, end, slot length), the lunch break and the
// working days. The times and the slot length are checked before anything
// is stored: the agenda cannot lay out a day otherwise.
class AgendaSection : public SettingsSection {
    Q_OBJECT
public:
    // The five boxes filled through the screen's entries, in form order.
    static const QStringList ENTRY_KEYS;

    using SettingsSection::SettingsSection;

    void build(QWidget* frame) override;
    void load(const SettingsMap& settings) override;

    // "Enregistrer agenda".
    void save_agenda_settings();

    // The switch of weekday index (0 Sunday to 6 Saturday).
    QCheckBox* day_var(int index) const { return m_days[static_cast<size_t>(index)]; }

private:
    std::array<QCheckBox*, 7> m_days{};
};
