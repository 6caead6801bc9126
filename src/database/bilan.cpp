/*
 * Keeps the catalogue of analyses in two tables, categories and the items that point to them by
 * category_id. Seeding fills both on a connection that the caller supplies, and the reading
 * function nests the items under their categories. The editing functions each open a write
 * connection and commit as their last step.
 */
#include "database/bilan.h"

#include "database/connection.h"

namespace db {

// Does not commit: the inserts belong to whatever the caller has under way on conn, and the caller
// decides when they are kept.
void seed_bilan_catalogue(Connection& conn) {
    struct Category {
        const char* name;
        std::initializer_list<const char*> items;
    };
    // The order written here becomes sort_order. A name may stand under two categories, as CRP and
    // Fibrinogene do, and each then gets a row of its own that is switched on or off separately.
    static const Category catalogue[] = {
        {"Bilan sanguin", {"NFS", "VS", "CRP", "Groupage ABO-Rh"}},
        {"Exploration renale", {"Uree", "Creatinine", "Acide urique", "Clearance creatinine"}},
        {"Diabete", {"Glycemie a jeun", "HbA1c", "Glycemie post-prandiale"}},
        {"Hepatique", {"TGO (ASAT)", "TGP (ALAT)", "GGT", "PAL", "Bilirubine"}},
        {"Lipidique", {"Cholesterol total", "HDL", "LDL", "Triglycerides"}},
        {"Inflammatoires", {"CRP", "Fibrinogene", "Procalcitonine"}},
        {"Enzymes", {"CPK", "LDH", "Amylase", "Lipase"}},
        {"Ionogramme", {"Na+", "K+", "Cl-", "Ca2+", "Mg2+"}},
        {"Phosphocalcique", {"Calcemie", "Phosphoremie", "PTH"}},
        {"Vitamines", {"Vitamine D", "Vitamine B12", "Fer serique", "Ferritine"}},
        {"Hemostase", {"TP", "TCA", "INR", "Fibrinogene"}},
        {"Marqueurs tumoraux", {"PSA", "CA 125", "CA 19-9", "AFP", "ACE"}},
        {"Hormonal thyroidien", {"TSH", "T3 libre", "T4 libre"}},
        {"Surrenale", {"Cortisol", "ACTH"}},
        {"ECBU", {"ECBU"}},
        {"Hormones Fertilite", {"FSH", "LH", "Estradiol", "Progesterone", "Testosterone"}},
        {"Serodiagnostics", {"ASLO", "Widal", "Wright"}},
        {"Serologie complete", {"HIV", "HBs Ag", "Anti-HCV", "TPHA/VDRL"}},
        {"Helicobacter Pylori", {"Serologie HP", "Antigene HP selles"}},
    };
    Statement category =
        conn.prepare("INSERT INTO bilan_categories (category_name, sort_order) VALUES (?1, ?2)");
    Statement item = conn.prepare(
        "INSERT INTO bilan_items (category_id, item_name, sort_order, is_active) VALUES (?1, ?2, ?3, 1)");
    int category_order = 0;
    for (const auto& c : catalogue) {
        category.bind({c.name, category_order++}).run();
        // Read before the items are inserted, since each insert moves the last id on.
        const auto category_id = static_cast<long long>(conn.last_insert_id());
        // Numbering restarts in each category: "Bilan sanguin" is 0 with NFS 0 and VS 1, then
        // "Exploration renale" is 1 with Uree 0 again.
        int item_order = 0;
        for (const char* name : c.items)
            item.bind({category_id, name, item_order++}).run();
    }
}

std::vector<BilanCategory> get_bilan_categories(bool active_only) {
    Connection conn(Access::Read);
    std::vector<BilanCategory> out;
    for (auto& category :
         conn.query("SELECT id, category_name, sort_order FROM bilan_categories ORDER BY sort_order"))
        out.push_back({std::move(category), {}});
    Statement items =
        conn.prepare(active_only ? "SELECT * FROM bilan_items WHERE category_id = ?1 AND is_active = 1 "
                                   "ORDER BY sort_order, id"
                                 : "SELECT * FROM bilan_items WHERE category_id = ?1 "
                                   "ORDER BY sort_order, id");
    // One prepared statement is bound again for each category. A category with no matching
    // analysis stays in the result with an empty list.
    for (auto& c : out) {
        items.bind({c.category[u"id"]});
        while (items.step())
            c.items.push_back(items.row());
    }
    return out;
}

void toggle_bilan_item(qint64 item_id, bool active) {
    Connection conn(Access::Write);
    conn.execute("UPDATE bilan_items SET is_active = ?1 WHERE id = ?2",
                 {active ? 1 : 0, static_cast<long long>(item_id)});
    conn.commit();
}

void add_bilan_custom_item(const QString& name) {
    const QString item_name = name.trimmed();
    if (item_name.isEmpty())
        return;
    Connection conn(Access::Write);
    // Should several categories bear this name, the lowest id is used each time, so additions
    // gather in one place.
    constexpr std::string_view find_sql =
        "SELECT id FROM bilan_categories WHERE category_name = 'Autres' ORDER BY id LIMIT 1";
    Value category_id = conn.scalar(find_sql);
    if (category_id.is_null()) {
        conn.execute("INSERT INTO bilan_categories (category_name, sort_order) VALUES ('Autres', 999)");
        category_id = conn.scalar(find_sql);
    }
    // Inactive analyses count towards the maximum too. With orders 1, 2 and 5 the new one gets 6;
    // in an empty category COALESCE gives 0 and the first gets 1.
    const qint64 next_order =
        conn.scalar("SELECT COALESCE(MAX(sort_order), 0) FROM bilan_items WHERE category_id = ?1",
                    {category_id})
            .to_int() +
        1;
    conn.execute(
        "INSERT INTO bilan_items (category_id, item_name, sort_order, is_active) VALUES (?1, ?2, ?3, 1)",
        {category_id, item_name, static_cast<long long>(next_order)});
    conn.commit();
}

void delete_bilan_custom_item(qint64 item_id) {
    Connection conn(Access::Write);
    // Removes the row itself, whereas toggle_bilan_item keeps it and only changes whether active
    // lists show it.
    conn.execute("DELETE FROM bilan_items WHERE id = ?1", {static_cast<long long>(item_id)});
    conn.commit();
}

} // namespace db
