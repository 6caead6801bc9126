#pragma once

#include "database/settings.h"
#include "rules/page_layout_rules.h"
#include "views/settings/settings_section.h"

#include <QPointer>

#include <array>
#include <map>
#include <utility>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class TemplateEditorDialog;

// What the prescription and document page sections share: the stationery
// image (its label and its copy into the templates folder), the paper and
// font choices and the margins row.
class PageLayoutSection : public SettingsSection {
    Q_OBJECT
public:
    static const QStringList PAPER_SIZES;
    static const QStringList ORIENTATIONS;
    static const QStringList FONTS;
    static const QStringList COLOURS;

    // The settings keys of the rows both sections have.
    struct SharedKeys {
        QString template_path;
        QString preprinted;
        QString paper;
        QString orientation;
        QString font;
        QString colour;
        QString margin_top;
        QString margin_bottom;
        QString line_spacing;
    };

    PageLayoutSection(SettingsView& view, SharedKeys keys);

    QCheckBox* preprinted_switch() const { return m_preprinted; }
    QLabel* image_label() const { return m_image_label; }
    QComboBox* paper_box() const { return m_paper; }
    QComboBox* orientation_box() const { return m_orientation; }
    QComboBox* font_box() const { return m_font; }
    QComboBox* colour_box() const { return m_colour; }
    QLineEdit* margin_top_box() const { return m_margin_top; }
    QLineEdit* margin_bottom_box() const { return m_margin_bottom; }
    QLineEdit* line_spacing_box() const { return m_line_spacing; }

protected:
    // The preprinted switch and the image label.
    void build_image_rows(QWidget* card, QVBoxLayout* column, const QString& preprinted_text);
    void build_paper_row(QWidget* card, QVBoxLayout* column);
    void build_font_row(QWidget* card, QVBoxLayout* column, const QString& colour_label);
    void build_margins_row(QWidget* card, QVBoxLayout* column);
    // Fills the shared rows from the settings.
    void load_shared(const SettingsMap& settings);
    // Adds the four choices (paper, orientation, font, colour), then the
    // margins and spacing, to what a save writes; an empty choice or box
    // writes its default.
    void add_choices(db::SettingValues& values) const;
    void add_margins(db::SettingValues& values) const;
    // Asks for an image, copies it under prefix and stores its path under
    // key at once; a refused image says why and changes nothing.
    void choose_image(const QString& dialog_title, const QString& prefix, const QString& key);

    const SharedKeys m_keys;
    QCheckBox* m_preprinted = nullptr;
    QLabel* m_image_label = nullptr;
    QComboBox* m_paper = nullptr;
    QComboBox* m_orientation = nullptr;
    QComboBox* m_font = nullptr;
    QComboBox* m_colour = nullptr;
    QLineEdit* m_margin_top = nullptr;
    QLineEdit* m_margin_bottom = nullptr;
    QLineEdit* m_line_spacing = nullptr;
};

// "Modele ordonnance": the prescription page's stationery, paper, fonts,
// the six patient fields (position, shown, bold, size) and the start of the
// medication block. Positions can also be clicked in the field placement
// editor, which writes into this form's boxes.
class PrescriptionLayoutSection : public PageLayoutSection {
    Q_OBJECT
public:
    using FieldEntries = std::map<QString, std::pair<QLineEdit*, QLineEdit*>>;

    explicit PrescriptionLayoutSection(SettingsView& view);

    void build(QWidget* frame) override;
    void load(const SettingsMap& settings) override;

    void save_ordonnance_settings();
    void load_template_image();
    void open_template_editor();

    const FieldEntries& field_entries() const { return m_field_entries; }
    QCheckBox* field_active(const QString& key) const { return m_active.at(key); }
    QCheckBox* field_bold(const QString& key) const { return m_bold.at(key); }
    QLineEdit* field_size(const QString& key) const { return m_size.at(key); }
    QLineEdit* font_size_entry() const { return m_font_size; }
    QLineEdit* med_start_y_entry() const { return m_med_start_y; }
    QLineEdit* margin_x_box() const { return m_margin_x; }
    // The editor while it is open, else nullptr.
    TemplateEditorDialog* editor() const;

private:
    FieldEntries m_field_entries;
    std::map<QString, QCheckBox*> m_active;
    std::map<QString, QCheckBox*> m_bold;
    std::map<QString, QLineEdit*> m_size;
    QLineEdit* m_font_size = nullptr;
    QLineEdit* m_med_start_y = nullptr;
    QLineEdit* m_margin_x = nullptr;
    QPointer<TemplateEditorDialog> m_editor;
};

// "Modele documents": the medical-document page's stationery, paper, fonts
// and the distances of its title and text.
class DocumentLayoutSection : public PageLayoutSection {
    Q_OBJECT
public:
    explicit DocumentLayoutSection(SettingsView& view);

    void build(QWidget* frame) override;
    void load(const SettingsMap& settings) override;

    void save_document_settings();
    void load_doc_template_image();

    QLineEdit* font_size_box() const { return m_font_size; }
    QLineEdit* title_y_box() const { return m_title_y; }
    QLineEdit* content_y_box() const { return m_content_y; }
    QLineEdit* margin_x_box() const { return m_margin_x; }

private:
    QLineEdit* m_font_size = nullptr;
    QLineEdit* m_title_y = nullptr;
    QLineEdit* m_content_y = nullptr;
    QLineEdit* m_margin_x = nullptr;
};
