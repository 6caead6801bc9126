/*
 * Builds a scrolling page with a grid of product tiles and a support card, and opens web addresses
 * from both. The constructor runs build_ui, which makes one tile per entry of products() and
 * records it in m_tiles. Each tile and all its descendants send their events through this view's
 * eventFilter, where tile_of climbs from the widget that got the event to the tile holding it. A
 * release on a tile opens the printing address, while entering and leaving switch its border
 * colour. The support button has its own command and does not use the filter.
 */
#include "views/besoins/besoins_view.h"

#include "utils/constants.h"
#include "views/base/cards.h"
#include "views/base/desktop.h"
#include "views/base/labels.h"
#include "views/base/style.h"
#include "views/base/styled_buttons.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int kColumns = 3;
constexpr int kDescriptionWidth = 180;
// Serves as both the tile's object name and the selector in tile_style; if the two differed, the
// border rule would match nothing.
constexpr const char* kTileName = "besoins_tile";

// The tile is its 2-pixel highlight border; a frame inside it draws the
// 1-pixel solid border around the white face.
QString tile_style(const QString& highlight) {
    // QLabel is a QFrame too, so without the name in the selector the rule would also put borders
    // on the labels inside. The border is 2 pixels wide in either colour, so highlighting does not
    // shift the layout.
    return QStringLiteral("QFrame#%1 { border: 2px solid %2; background: white; }")
        .arg(QString::fromLatin1(kTileName), style_color(highlight));
}

} // namespace

const std::vector<BesoinsView::Product>& BesoinsView::products() {
    // Order decides the grid cell. Each colour goes straight into the bar's style sheet without
    // style_color, so it must be a value such as "#RRGGBB", not a palette name.
    static const std::vector<Product> list = {
        {"Cartes de visite", "Cartes de visite personnalisees avec vos coordonnees", "et specialite medicale",
         "#006233"},
        {"Cartes de suivi", "Cartes de suivi patient avec rendez-vous", "et informations de suivi",
         "#0891B2"},
        {"Ordonnances", "Ordonnances a en-tete personnalise", "avec votre tampon et coordonnees", "#F59E0B"},
        {"Certificats medicaux", "Certificats medicaux pre-imprimes", "avec en-tete du cabinet", "#9B59B6"},
        {"Chemises medicales", "Chemises et pochettes pour dossiers patients", "avec logo du cabinet",
         "#E74C3C"},
    };
    return list;
}

BesoinsView::BesoinsView(QWidget* parent, AppContext* app)
    : BaseView(parent, app) {
    build_ui();
}

void BesoinsView::build_ui() {
    set_background(this, QStringLiteral("bg"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // The page follows the viewport's width, so the tile columns stretch with the window; this
    // matters because the horizontal scroll bar is switched off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(scroll);
    // Made without a parent: setWidget, at the end, hands it to the scroll area, which then owns
    // it.
    auto* page = new QWidget;
    set_background(page, QStringLiteral("bg"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 15, 20, 0);
    layout->setSpacing(10);

    layout->addWidget(
        create_text_label(page, QStringLiteral("Besoins & Fournitures"), 18, QStringLiteral("text"), true));
    layout->addWidget(create_text_label(page,
                                        QStringLiteral("Commandez vos impressions et fournitures medicales"),
                                        10, QStringLiteral("text_secondary")));

    const Card print = create_card(page, QStringLiteral("Impression de documents personnalises"));
    auto* print_layout = new QVBoxLayout(print.content);
    print_layout->setContentsMargins(0, 0, 0, 0);
    QLabel* intro = create_text_label(
        print.content,
        QStringLiteral("Commandez l'impression de vos documents professionnels personnalises.\n"
                       "Cliquez sur un article pour passer commande sur le site Calvenor."),
        9, QStringLiteral("text_secondary"));
    intro->setWordWrap(true);
    intro->setMaximumWidth(650);
    print_layout->addWidget(intro);
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    const auto& list = products();
    for (std::size_t n = 0; n < list.size(); ++n) {
        QFrame* tile = build_tile(print.content, list[n]);
        // Fills row by row: entry 4 goes to row 4 / 3 = 1, column 4 % 3 = 1, so five products make
        // a row of three and a row of two.
        grid->addWidget(tile, static_cast<int>(n / kColumns), static_cast<int>(n % kColumns));
        // tile_of recognises only the tiles listed here; one left out would neither highlight nor
        // react to clicks.
        m_tiles.push_back(tile);
    }
    // Equal stretch factors share the spare width evenly among the columns.
    for (int c = 0; c < kColumns; ++c)
        grid->setColumnStretch(c, 1);
    print_layout->addLayout(grid);
    layout->addWidget(print.frame);

    const Card support = create_card(page, QStringLiteral("Assistance technique"));
    auto* support_layout = new QVBoxLayout(support.content);
    support_layout->setContentsMargins(0, 0, 0, 0);
    support_layout->addWidget(
        create_text_label(support.content,
                          QStringLiteral("Pour toute question technique ou demande de support,\n"
                                         "contactez-nous via WhatsApp ou visitez notre site web."),
                          9, QStringLiteral("text_secondary")));
    // Keeps only the host name for the caption, without the scheme or path; the button itself
    // opens the full address.
    const QString site = QUrl(constants::CALVENOR_URL).host();
    m_support = create_styled_button(
        support.content, QStringLiteral("Visiter ") + site, [this] { open_calvenor(); },
        QStringLiteral("primary"));
    support_layout->addWidget(m_support, 0, Qt::AlignLeft);
    layout->addWidget(support.frame);
    layout->addSpacing(30);
    layout->addStretch(1);

    scroll->setWidget(page);
    bind_mousewheel(scroll);
}

QFrame* BesoinsView::build_tile(QWidget* parent, const Product& product) {
    auto* tile = new QFrame(parent);
    tile->setObjectName(QString::fromLatin1(kTileName));
    tile->setStyleSheet(tile_style(QStringLiteral("border")));
    tile->setCursor(Qt::PointingHandCursor);
    auto* tile_layout = new QVBoxLayout(tile);
    tile_layout->setContentsMargins(2, 2, 2, 2);
    auto* face = new QFrame(tile);
    face->setObjectName(QStringLiteral("besoins_face"));
    // Named for the same reason as the tile: a bare QFrame rule would also frame the labels on the
    // face.
    face->setStyleSheet(QStringLiteral("QFrame#besoins_face { border: 1px solid %1; background: white; }")
                            .arg(style_color(QStringLiteral("text_light"))));
    tile_layout->addWidget(face);
    auto* layout = new QVBoxLayout(face);
    layout->setContentsMargins(15, 15, 15, 15);
    layout->setSpacing(4);
    const QString colour = QString::fromLatin1(product.colour);
    auto* bar = new QFrame(face);
    bar->setFixedHeight(4);
    bar->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(colour));
    layout->addWidget(bar);
    layout->addWidget(create_text_label(face, QString(), 20, colour));
    layout->addWidget(
        create_text_label(face, QString::fromUtf8(product.title), 11, QStringLiteral("text"), true));
    QLabel* description =
        create_text_label(face, QString::fromUtf8(product.line1) + u'\n' + QString::fromUtf8(product.line2),
                          8, QStringLiteral("text_secondary"));
    description->setAlignment(Qt::AlignCenter);
    description->setWordWrap(true);
    // Wrapped at 180 pixels: a fixed width, since a wrapping label given
    // only its hint would wrap at a few words.
    description->setFixedWidth(kDescriptionWidth);
    // Reserves the height the text needs once wrapped at that width, so the layout cannot squeeze
    // lines out of sight.
    description->setMinimumHeight(description->heightForWidth(kDescriptionWidth));
    layout->addWidget(description, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    tile->installEventFilter(this);
    // The pointer is nearly always over a child, and the child gets the event first, so each one
    // needs the filter. The search covers all levels but only widgets that exist now, so it must
    // stay after the last one is added.
    for (QWidget* child : tile->findChildren<QWidget*>())
        child->installEventFilter(this);
    return tile;
}

// Compares the object itself first, then each ancestor, so a label two levels down still finds its
// tile. Null means the object lies outside the tiles.
QFrame* BesoinsView::tile_of(QObject* watched) const {
    for (QObject* o = watched; o; o = o->parent())
        for (QFrame* tile : m_tiles)
            if (o == tile)
                return tile;
    return nullptr;
}

bool BesoinsView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        if (tile_of(watched)) {
            open_impression();
            // Consuming the release matters: a label that ignores it would pass it to its parent,
            // whose filter would open the address again.
            return true;
        }
        break;
    case QEvent::Enter:
        // Moving from one child to another enters again and sets the same highlight, so no state
        // has to be kept.
        if (QFrame* tile = tile_of(watched))
            tile->setStyleSheet(tile_style(QStringLiteral("primary")));
        break;
    // underMouse() stays true while the pointer is over a descendant, so the highlight goes only
    // when the pointer leaves the whole tile.
    case QEvent::Leave:
        // Leaving a child for the tile itself is not leaving the tile.
        if (QFrame* tile = tile_of(watched); tile && !tile->underMouse())
            tile->setStyleSheet(tile_style(QStringLiteral("border")));
        break;
    default:
        break;
    }
    // Enter and Leave get here even after a restyle, so the widgets still receive them for their
    // own handling.
    return BaseView::eventFilter(watched, event);
}

// Takes no product: every tile leads to the same address, and eventFilter only checks that some
// tile was hit.
void BesoinsView::open_impression() {
    desktop::open_url(QUrl(constants::CALVENOR_IMPRESSION_URL));
}

void BesoinsView::open_calvenor() {
    desktop::open_url(QUrl(constants::CALVENOR_URL));
}
