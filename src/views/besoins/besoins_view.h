#pragma once

#include "views/base/base_view.h"

#include <vector>

class QFrame;
class RoundedButton;

// The supplies page: five print products, each opening the vendor's
// print-products page, and a support card opening the vendor's site. It
// reads and writes no data.
class BesoinsView : public BaseView {
    Q_OBJECT
public:
    struct Product {
        const char* title;
        const char* line1;
        const char* line2;
        const char* colour; // "#RRGGBB"
    };
    static const std::vector<Product>& products();

    BesoinsView(QWidget* parent, AppContext* app);

    void refresh() override {}
    void open_impression();
    void open_calvenor();

    // The product tiles in order, and the support button.
    const std::vector<QFrame*>& tiles() const { return m_tiles; }
    RoundedButton* support_button() const { return m_support; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_ui();
    QFrame* build_tile(QWidget* parent, const Product& product);
    // The tile a widget belongs to (itself or an ancestor), or nullptr.
    QFrame* tile_of(QObject* watched) const;

    std::vector<QFrame*> m_tiles;
    RoundedButton* m_support = nullptr;
};
