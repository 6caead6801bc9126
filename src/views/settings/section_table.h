#pragma once

#include <QString>

#include <functional>
#include <vector>

class SettingsSection;
class SettingsView;

// Makes one part of a section; the part belongs to the screen (its QObject
// parent).
using SectionFactory = std::function<SettingsSection*(SettingsView& view)>;

template <class Part> SettingsSection* make_section(SettingsView& view) {
    return new Part(view);
}

// One section of the settings screen: its key, its navigator label and the
// parts that fill it, built in this order (each part makes its own card).
struct SectionRow {
    QString key;
    QString label;
    std::vector<SectionFactory> parts;
};

// The seventeen sections, in navigator order.
const std::vector<SectionRow>& settings_sections();
