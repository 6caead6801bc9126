/*
 * Checks the catalogue of medical analyses by toggling, adding and deleting entries through the db
 * functions, then looking at the outcome from two sides. db::get_bilan_categories gives the
 * grouped listing, which leaves out inactive analyses, while direct SQL counts see those rows as
 * well. Every test expects the freshly prepared catalogue of 19 categories and 68 analyses as its
 * starting point, so the later figures are differences from those two numbers. The helpers and the
 * inner blocks keep each connection short, closing it before the next db call opens its own.
 */
#include "database/database.h"
#include "support/test_home.h"

namespace {

class BilanTest : public TestHome {
protected:
    void SetUp() override {
        // An override replaces the base version, so the base setup has to be called explicitly,
        // and it comes before the database is prepared.
        TestHome::SetUp();
        prepare_database();
    }

    // "category: item, item" for each category, as the request text groups them.
    static QStringList outline() {
        // Nothing is sorted here: lines and items keep the order the listing returned, so
        // comparing outlines also checks ordering. A category without items gives its name
        // followed by ": ".
        QStringList out;
        for (const auto& c : db::get_bilan_categories()) {
            QStringList items;
            for (const auto& i : c.items)
                items << i.text(u"item_name");
            out << c.category.text(u"category_name") + ": " + items.join(", ");
        }
        return out;
    }

    // Both names are needed because an analysis name is not unique: CRP and Fibrinogene each stand
    // under two categories.
    static qint64 item_id(const QString& category, const QString& item) {
        db::Connection conn(db::Access::Read);
        return conn
            .scalar("SELECT i.id FROM bilan_items i JOIN bilan_categories c ON c.id = i.category_id "
                    "WHERE c.category_name = ?1 AND i.item_name = ?2",
                    {category, item})
            .to_int();
    }

    // Reads the table without filtering on is_active, and the id settles the order if two rows
    // share a sort_order.
    static db::Records custom_items() {
        db::Connection conn(db::Access::Read);
        return conn.query("SELECT i.id, i.item_name, i.sort_order, i.is_active FROM bilan_items i "
                          "JOIN bilan_categories c ON c.id = i.category_id WHERE c.category_name = 'Autres' "
                          "ORDER BY i.sort_order, i.id");
    }

    static int count(std::string_view sql) {
        db::Connection conn(db::Access::Read);
        return static_cast<int>(conn.scalar(sql).to_int());
    }
};

TEST_F(BilanTest, FreshCatalogueHasNineteenCategoriesAndSixtyEightActiveAnalyses) {
    // The order matters as much as the names. CRP and Fibrinogene appear twice, so the 68 analyses
    // are rows, made of 66 distinct names.
    const QStringList expected = {
        "Bilan sanguin: NFS, VS, CRP, Groupage ABO-Rh",
        "Exploration renale: Uree, Creatinine, Acide urique, Clearance creatinine",
        "Diabete: Glycemie a jeun, HbA1c, Glycemie post-prandiale",
        "Hepatique: TGO (ASAT), TGP (ALAT), GGT, PAL, Bilirubine",
        "Lipidique: Cholesterol total, HDL, LDL, Triglycerides",
        "Inflammatoires: CRP, Fibrinogene, Procalcitonine",
        "Enzymes: CPK, LDH, Amylase, Lipase",
        "Ionogramme: Na+, K+, Cl-, Ca2+, Mg2+",
        "Phosphocalcique: Calcemie, Phosphoremie, PTH",
        "Vitamines: Vitamine D, Vitamine B12, Fer serique, Ferritine",
        "Hemostase: TP, TCA, INR, Fibrinogene",
        "Marqueurs tumoraux: PSA, CA 125, CA 19-9, AFP, ACE",
        "Hormonal thyroidien: TSH, T3 libre, T4 libre",
        "Surrenale: Cortisol, ACTH",
        "ECBU: ECBU",
        "Hormones Fertilite: FSH, LH, Estradiol, Progesterone, Testosterone",
        "Serodiagnostics: ASLO, Widal, Wright",
        "Serologie complete: HIV, HBs Ag, Anti-HCV, TPHA/VDRL",
        "Helicobacter Pylori: Serologie HP, Antigene HP selles",
    };
    EXPECT_EQ(outline(), expected);

    const auto categories = db::get_bilan_categories();
    ASSERT_EQ(categories.size(), 19u);
    std::size_t analyses = 0;
    for (std::size_t i = 0; i < categories.size(); ++i) {
        const auto& c = categories[i];
        // List equality is ordered, so an added, missing or moved column fails here.
        EXPECT_EQ(c.category.keys(), (QStringList{"id", "category_name", "sort_order"}));
        // Seeded positions start at 0 without gaps, from 0 to 18 for categories, and restart at 0
        // for the items of each category.
        EXPECT_EQ(c.category.integer(u"sort_order"), static_cast<qint64>(i));
        for (std::size_t j = 0; j < c.items.size(); ++j) {
            EXPECT_EQ(c.items[j].keys(),
                      (QStringList{"id", "category_id", "item_name", "sort_order", "is_active"}));
            EXPECT_EQ(c.items[j].integer(u"sort_order"), static_cast<qint64>(j));
            EXPECT_EQ(c.items[j].integer(u"is_active"), 1);
            // Ties each item to the category it was grouped under, which the names alone would not
            // prove.
            EXPECT_EQ(c.items[j][u"category_id"], c.category[u"id"]);
        }
        analyses += c.items.size();
    }
    EXPECT_EQ(analyses, 68u);
}

TEST_F(BilanTest, SwitchingOneCrpOffLeavesTheOtherActive) {
    db::toggle_bilan_item(item_id("Bilan sanguin", "CRP"), false);
    QStringList lines = outline();
    // A switched-off item disappears from its line. Index 0 is Bilan sanguin and index 5 is
    // Inflammatoires, whose own CRP is a separate row.
    EXPECT_EQ(lines[0], "Bilan sanguin: NFS, VS, Groupage ABO-Rh");
    EXPECT_EQ(lines[5], "Inflammatoires: CRP, Fibrinogene, Procalcitonine");

    // Back on, it takes its place again.
    db::toggle_bilan_item(item_id("Bilan sanguin", "CRP"), true);
    EXPECT_EQ(outline()[0], "Bilan sanguin: NFS, VS, CRP, Groupage ABO-Rh");
}

TEST_F(BilanTest, CategoryWithEveryAnalysisOffIsStillListedEmpty) {
    // These two are all that Surrenale contains, so the category ends up with no active item.
    for (const char* item : {"Cortisol", "ACTH"})
        db::toggle_bilan_item(item_id("Surrenale", item), false);
    const auto categories = db::get_bilan_categories();
    // Stops the test if the size is wrong, since index 13 is read next.
    ASSERT_EQ(categories.size(), 19u);
    EXPECT_EQ(categories[13].category.text(u"category_name"), "Surrenale");
    EXPECT_TRUE(categories[13].items.empty());
    // Switching off keeps the rows, which is why they can still be counted.
    EXPECT_EQ(count("SELECT COUNT(*) FROM bilan_items WHERE is_active = 0"), 2);
}

TEST_F(BilanTest, UnknownIdsChangeNothing) {
    EXPECT_NO_THROW(db::toggle_bilan_item(9999, false));
    EXPECT_NO_THROW(db::delete_bilan_custom_item(9999));
    // One count covers both calls: a wrongly toggled or a wrongly deleted row would each bring it
    // below 68.
    EXPECT_EQ(count("SELECT COUNT(*) FROM bilan_items WHERE is_active = 1"), 68);
}

TEST_F(BilanTest, CustomAnalysesGoToAutresInOrder) {
    // Autres is not among the seeded categories; the first custom analysis creates it. The spaces
    // around the name are dropped before it is stored.
    db::add_bilan_custom_item("  Dosage du zinc  ");
    {
        db::Connection conn(db::Access::Read);
        const auto autres =
            conn.query("SELECT sort_order FROM bilan_categories WHERE category_name = 'Autres'");
        ASSERT_EQ(autres.size(), 1u);
        // 999 is beyond the seeded positions 0 to 18, which keeps Autres last in the outline.
        EXPECT_EQ(autres[0].integer(u"sort_order"), 999);
    }
    db::add_bilan_custom_item("Lithiemie");
    db::add_bilan_custom_item("Lithiemie"); // the same name may be added twice
    auto items = custom_items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text(u"item_name"), "Dosage du zinc");
    // Custom items are numbered from 1, unlike the seeded ones, which start at 0.
    EXPECT_EQ(items[0].integer(u"sort_order"), 1);
    EXPECT_EQ(items[1].integer(u"sort_order"), 2);
    EXPECT_EQ(items[2].integer(u"sort_order"), 3);
    EXPECT_EQ(items[2].integer(u"is_active"), 1);
    EXPECT_EQ(outline().last(), "Autres: Dosage du zinc, Lithiemie, Lithiemie");
    EXPECT_EQ(count("SELECT COUNT(*) FROM bilan_categories WHERE category_name = 'Autres'"), 1);

    // Removing the highest frees its order for the next one.
    db::delete_bilan_custom_item(items[2].integer(u"id"));
    db::add_bilan_custom_item("Ammoniemie");
    // The records are a snapshot taken before the deletion, so they have to be read again. Orders
    // 1 and 2 were left, hence 3 for the new item.
    items = custom_items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2].text(u"item_name"), "Ammoniemie");
    EXPECT_EQ(items[2].integer(u"sort_order"), 3);
}

TEST_F(BilanTest, BlankNameCreatesNothing) {
    for (const char* name : {"", "   ", "\t \n"})
        db::add_bilan_custom_item(name);
    // Still 19 shows that a blank name does not even create an empty Autres.
    EXPECT_EQ(count("SELECT COUNT(*) FROM bilan_categories"), 19);
    EXPECT_EQ(count("SELECT COUNT(*) FROM bilan_items"), 68);
}

TEST_F(BilanTest, DeleteRemovesAnyAnalysisAndACategoryTakesItsAnalyses) {
    // Despite its name, the function also deletes a seeded analysis: 68 - 1 = 67.
    db::delete_bilan_custom_item(item_id("ECBU", "ECBU"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM bilan_items"), 67);
    {
        db::Connection conn(db::Access::Write);
        conn.exec("DELETE FROM bilan_categories WHERE category_name = 'Ionogramme'");
        // The count below uses another connection, which sees the deletion only once it is
        // committed.
        conn.commit();
    }
    // The statement names only the category, yet its five analyses go with it: 67 - 5 = 62.
    EXPECT_EQ(count("SELECT COUNT(*) FROM bilan_items"), 62);
}

} // namespace
