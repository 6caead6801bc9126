#pragma once

#include "views/settings/settings_section.h"

class QLabel;

// "A propos": the program's name and version, and its subtitle.
class AboutSection : public SettingsSection {
    Q_OBJECT
public:
    using SettingsSection::SettingsSection;

    void build(QWidget* frame) override;

    QLabel* name_line() const { return m_name; }
    QLabel* subtitle_line() const { return m_subtitle; }

private:
    QLabel* m_name = nullptr;
    QLabel* m_subtitle = nullptr;
};
