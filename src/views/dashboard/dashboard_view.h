#pragma once

#include "core/record.h"
#include "database/statistics.h"
#include "rules/dashboard_rules.h"
#include "views/base/base_view.h"
#include "views/dashboard/read_worker.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

// The first screen: four figures of the practice, today's waiting room
// whose badges move each appointment along, the reminders, and three bar
// charts. Every build reads the figures and the waiting room, and paints
// them at once. What stands on the practice's whole history is read after
// the first paint, one read after the other on the screen's own thread (the
// window answers meanwhile), and filled in on the window's thread as each
// read ends: the reminders, read afresh at every build, then the charts,
// kept for the next builds while nothing could have changed them. Until
// then the page shows what the last build read.
class DashboardView : public BaseView {
    Q_OBJECT
public:
    DashboardView(QWidget* parent, AppContext* app);

    // A display: the page rebuilt; its charts read again after the first
    // paint when something may have changed them since they were read. The
    // shell's refresh right after construction finds the page just built
    // and reads nothing again.
    void refresh() override;
    // F5: the page rebuilt and every chart read again after its first paint.
    void reload() override;
    // Stores the status that follows the one shown, then rebuilds the page
    // on the charts already read while nothing else changed them (a status
    // alters none of them), else reads them again; a status that ends the
    // cycle, or a failing store, changes nothing.
    void cycle_status(qint64 appointment_id, const QString& shown_status);

    QWidget* page() const { return m_page; }
    QScrollArea* scroll_area() const { return m_scroll; }
    // The chart figures of the last complete reading, shared by the builds
    // that show them; empty before the first reading ends.
    std::shared_ptr<const db::ChartStats> charts() const { return m_charts; }
    // True while charts remain to be read for the page.
    bool reading_charts() const { return m_reading.has_value(); }
    // True while the page has something left to read after its paint.
    bool still_reading() const { return m_alerts_due || m_reading; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Charts { KeepIfCurrent, ReadAgain };
    // A reading of the three chart figures, one after the other.
    struct ChartReading {
        std::shared_ptr<db::ChartStats> figures = std::make_shared<db::ChartStats>();
        db::ChartsVersion version; // taken before the first figure is read
        int read = 0;              // figures read so far, in page order
        quint64 serial = 0;        // tells a later reading's figures from this one's
    };
    // Where the next read is: none due, waiting for the page's paint, or
    // under way on the worker (one at a time).
    enum class Step { None, AfterPaint, Reading };

    void build_ui();
    void build_content(Charts charts);
    QWidget* build_waiting_patients(QWidget* parent);
    void show_alerts();
    void show_chart(int slot);
    void read_next();
    void take_alerts(quint64 build, std::optional<db::DashboardAlerts> alerts);
    void take_charts(quint64 serial, std::optional<db::ChartStats> figures, const QString& failure);

    bool m_just_built = false;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_holder = nullptr;
    QWidget* m_page = nullptr;
    // The content frames of the page's reminders and chart cards.
    QWidget* m_alerts_slot = nullptr;
    std::array<QWidget*, 3> m_chart_slots{};
    std::optional<db::DashboardAlerts> m_alerts;
    bool m_alerts_due = false;
    std::shared_ptr<const db::ChartStats> m_charts;
    db::ChartsVersion m_charts_version;
    std::optional<ChartReading> m_reading;
    // Counted so that a read's result tells whether a later build or
    // reading came meanwhile: reminders read for an earlier build are read
    // again, figures of a replaced reading dropped.
    quint64 m_builds = 0;
    quint64 m_readings = 0;
    Step m_step = Step::None;
    // Last, so that it goes first: it waits for the read under way while
    // the screen is whole, and the result that read queued goes with it.
    ReadWorker m_worker;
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
