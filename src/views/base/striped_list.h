#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QFrame;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The striped column lists every screen lists its records in: the list
// itself (made inside the given parent and left for the caller to place),
// its columns' widths, and its rows' stripes and tags.

// Row tags: "evenrow" and "oddrow" stripe the rows, "hover" marks the row
// under the pointer; a caller's own tags come first.
inline const QString TAG_EVEN = QStringLiteral("evenrow");
inline const QString TAG_ODD = QStringLiteral("oddrow");
inline const QString TAG_HOVER = QStringLiteral("hover");

// A QTreeWidget showing headings only (header labels are the column
// identifiers until the caller sets its own), `height` rows high, single
// selection. Its rows stay striped after every insertion, deletion, move
// and sort; the row under the pointer carries "hover".
struct StripedList {
    QFrame* frame = nullptr;
    QTreeWidget* tree = nullptr;
};
StripedList create_treeview(QWidget* parent, const QStringList& columns, int height = 15,
                            bool show_scrollbar = true);

// One column of a list: its heading, its width in pixels drawn for
// "Segoe UI" 9 (scaled_width) and the widest values it must show whole.
struct ListColumn {
    QString heading;
    int width = 100;
    QStringList widest;
};
// The columns' headings, in order (what create_treeview takes).
QStringList headings_of(const std::vector<ListColumn>& columns);
// What column i must show whole, in the fonts in use: its heading and the
// widest of the values named for it.
int least_column_width(const QTreeWidget* tree, int i, const ListColumn& column);
// Its width scaled to the font in use, never below least_column_width.
int column_width(const QTreeWidget* tree, int i, const ListColumn& column);
// Every column at column_width: a column never cuts what it is known to
// hold. Every list of the program names its values with these.
void set_column_widths(QTreeWidget* tree, const std::vector<ListColumn>& columns);
// An identifier: seven digits, as a large practice's lists reach.
inline const QString WIDEST_ID = QStringLiteral("9999999");
// A date as the lists show it.
inline const QString WIDEST_DATE = QStringLiteral("00/00/0000");
// An amount as the lists show it, up to a million dinars.
inline const QString WIDEST_AMOUNT = QStringLiteral("999 999 DA");

// Appends a row under parent (the top level when nullptr) with the caller's
// tags followed by the stripe its position gives: "evenrow" for the first.
QTreeWidgetItem* insert_row(QTreeWidget* tree, const QStringList& values, const QStringList& tags = {},
                            QTreeWidgetItem* parent = nullptr);
// The row's tags, in order.
QStringList row_tags(const QTreeWidgetItem* item);
// Gives every row of the tree the stripe its position gives (lists made by
// create_treeview do this by themselves).
void restripe(QTreeWidget* tree);
