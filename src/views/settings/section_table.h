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

// One section of the settings screen: its key, its navigator label, the
// title of its card, and the parts that fill it, built in this order. A
// section without parts shows a card saying it is not available yet.
struct SectionRow {
    QString key;
    QString label;
    QString card_title;
    std::vector<SectionFactory> parts;
};

// The seventeen sections, in navigator order.
const std::vector<SectionRow>& settings_sections();
