#pragma once

#include "views/base/striped_list.h"
#include "views/settings/settings_section.h"

#include <QStringList>

#include <optional>
#include <vector>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QVBoxLayout;

// A catalogue card: a hint, new / edit / delete buttons and a column list
// whose first column is the record's id. New and edit open the record's
// dialog with the settings screen as parent and the list's reload as its
// callback; delete asks first. Edit and delete without a selected row do
// nothing.
class CatalogueListSection : public SettingsSection {
    Q_OBJECT
public:
    using SettingsSection::SettingsSection;

    void build(QWidget* frame) override;
    void load(const SettingsMap& settings) override;

    void load_list();
    void create_record();
    void edit_record();
    void delete_record();

    QTreeWidget* tree() const { return m_tree; }

protected:
    enum class Action { Create, Edit, Delete };
    struct Button {
        QString text;
        QString style;
        Action action;
    };
    struct Layout {
        QString card_title;
        QString hint;
        std::vector<Button> buttons;
        int rows;
        std::vector<ListColumn> columns;
        QString question;
    };
    virtual Layout layout() const = 0;
    // The list rows, id first.
    virtual std::vector<QStringList> list_rows() const = 0;
    virtual void open_dialog(std::optional<qint64> id) = 0;
    virtual void delete_stored(qint64 id) = 0;
    // Widgets between the hint and the list.
    virtual void build_before_list(QVBoxLayout* column) { Q_UNUSED(column) }
    // The record's Dialog over the settings screen, reloading the list
    // after its save; it deletes itself when closed.
    template <class Dialog> void open(std::optional<qint64> id) {
        new Dialog(&view(), id, [this] { load_list(); });
    }

private:
    std::optional<qint64> selected_id() const;

    QTreeWidget* m_tree = nullptr;
};

class FlashSection : public CatalogueListSection {
    Q_OBJECT
public:
    using CatalogueListSection::CatalogueListSection;

protected:
    Layout layout() const override;
    std::vector<QStringList> list_rows() const override;
    void open_dialog(std::optional<qint64> id) override;
    void delete_stored(qint64 id) override;
};

class DocTemplatesSection : public CatalogueListSection {
    Q_OBJECT
public:
    using CatalogueListSection::CatalogueListSection;

protected:
    Layout layout() const override;
    std::vector<QStringList> list_rows() const override;
    void open_dialog(std::optional<qint64> id) override;
    void delete_stored(qint64 id) override;
};

class ConventionsSection : public CatalogueListSection {
    Q_OBJECT
public:
    using CatalogueListSection::CatalogueListSection;

protected:
    Layout layout() const override;
    std::vector<QStringList> list_rows() const override;
    void open_dialog(std::optional<qint64> id) override;
    void delete_stored(qint64 id) override;
};

// The WhatsApp templates, and above them the access settings: the token
// lives in the credential store; a stored one shows as a fixed mask, which
// saved untouched keeps it, while a new text replaces it and an emptied
// box removes it.
class WhatsAppSection : public CatalogueListSection {
    Q_OBJECT
public:
    using CatalogueListSection::CatalogueListSection;

    static const QString kTokenMask;

    void load(const SettingsMap& settings) override;
    void save_wa_api_settings();

    QLineEdit* token_entry() const { return m_token; }
    QLineEdit* phone_entry() const { return m_phone; }
    QLabel* store_status() const { return m_store_status; }

protected:
    Layout layout() const override;
    std::vector<QStringList> list_rows() const override;
    void open_dialog(std::optional<qint64> id) override;
    void delete_stored(qint64 id) override;
    void build_before_list(QVBoxLayout* column) override;

private:
    void show_token_state();

    QLineEdit* m_token = nullptr;
    QLineEdit* m_phone = nullptr;
    QLabel* m_store_status = nullptr;
};

// The lab-test choices: one box per analysis, stored at each click; the
// analyses of "Autres" can be added and deleted.
class BilanSection : public SettingsSection {
    Q_OBJECT
public:
    using SettingsSection::SettingsSection;

    void build(QWidget* frame) override;
    void load(const SettingsMap& settings) override;

    void load_bilan_items();
    void add_bilan_custom_item();
    void delete_bilan_custom_item();
    void save_bilan_settings();

    QWidget* items_frame() const { return m_items; }
    QLineEdit* new_item_entry() const { return m_new_item; }
    std::optional<qint64> selected_id() const { return m_selected; }
    // The box of that analysis, or nullptr.
    QCheckBox* item_box(qint64 item_id) const;

private:
    void click_item(qint64 item_id, bool active, bool custom);

    QWidget* m_items = nullptr;
    QLineEdit* m_new_item = nullptr;
    std::optional<qint64> m_selected;
    std::vector<std::pair<qint64, QCheckBox*>> m_boxes;
    std::vector<std::pair<qint64, QCheckBox*>> m_custom_boxes;
};
