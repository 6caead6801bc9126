#pragma once

#include "database/record.h"
#include "rules/dashboard_rules.h"
#include "views/base/base_view.h"

#include <functional>
#include <optional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

// The first screen: four figures of the practice, today's waiting room
// whose badges move each appointment along, the reminders, and three bar
// charts. Each build reads the store afresh; nothing but widgets is kept.
class DashboardView : public BaseView {
    Q_OBJECT
public:
    DashboardView(QWidget* parent, AppContext* app);

    // Rebuilds the page. The shell's refresh right after construction
    // finds the page just built and reads nothing again.
    void refresh() override;
    void build_content();
    // Stores the status that follows the one shown, then rebuilds the
    // page; a status that ends the cycle, or a failing store, changes
    // nothing.
    void cycle_status(qint64 appointment_id, const QString& shown_status);

    QWidget* page() const { return m_page; }
    QScrollArea* scroll_area() const { return m_scroll; }

private:
    void build_ui();
    QWidget* build_waiting_patients(QWidget* parent);
    QWidget* build_alerts(QWidget* parent);

    bool m_just_built = false;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_page = nullptr;
};

// One appointment of the waiting room, drawn in one widget (a page holds a
// row per appointment of the day): the status strip, the start time, the
// patient, the waiting time and, at the right end, the status badge. A
// click on the badge, or Space or Return once Tab has reached the row,
// runs its command.
class WaitingRow : public QWidget {
    Q_OBJECT
public:
    struct Content {
        qint64 id = 0;
        QString time; // first five characters of the start time
        QString patient;
        QString status;
        std::optional<dashboard_rules::WaitingText> waiting;
    };
    static constexpr int HEIGHT = 35;

    WaitingRow(QWidget* parent, Content content, std::function<void()> on_badge);
    const Content& content() const { return m_content; }
    // " Planifie ": the label with a blank on each side.
    QString badge_text() const;
    QRect badge_rect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Content m_content;
    std::function<void()> m_on_badge;
};

// The vertical bar chart of the dashboard, drawn from its items.
class BarChartWidget : public QWidget {
    Q_OBJECT
public:
    BarChartWidget(QWidget* parent, std::vector<dashboard_rules::ChartItem> items, const QString& color);
    const dashboard_rules::VerticalChart& chart() const { return m_chart; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    dashboard_rules::VerticalChart m_chart;
    QString m_color;
};

// One horizontal bar's track: the bar fills its share from the left.
class BarTrackWidget : public QWidget {
    Q_OBJECT
public:
    BarTrackWidget(QWidget* parent, double share, const QString& color);
    double share() const { return m_share; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_share;
    QString m_color;
};
