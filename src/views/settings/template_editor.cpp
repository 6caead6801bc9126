/*
 * Shows the scanned page and turns clicks on it into positions in the settings form. The canvas
 * passes mouse positions to the dialog, which divides them by m_ratio and writes image pixels
 * straight into the form's boxes; the markers it keeps for painting stay in canvas pixels.
 * load_image must set the ratio and size before draw_existing places what the boxes already hold.
 * Each click takes effect at once, so closing the dialog has nothing left to save.
 */
#include "views/settings/template_editor.h"

#include "rules/page_layout_rules.h"
#include "views/base/labels.h"
#include "views/base/rounded_button.h"
#include "views/base/style.h"
#include "views/base/styled_buttons.h"
#include "views/settings/stationery.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace pl = page_layout;

namespace {

constexpr int kWidth = 900;
constexpr int kHeight = 720;
constexpr int kMarkerArm = 12;
// In image pixels, like the boxes: where the medication line is drawn while its box is empty.
constexpr int kDefaultMedStart = 250;

// A number typed in a position box: decimals accepted, an empty box is
// empty_value; nothing when the text is not a number.
std::optional<double> box_number(const QLineEdit* box, double empty_value) {
    const QString text = box->text().trimmed();
    if (text.isEmpty())
        return empty_value;
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QColor item_color(const QString& key) {
    // A key without a colour of its own takes MED_COLOR, so buttons and markers have a colour for
    // any key.
    return QColor(TemplateEditorDialog::FIELD_COLORS.value(key, TemplateEditorDialog::MED_COLOR));
}

} // namespace

// The drawing surface: the shown image with its top-left corner at the
// origin, the markers over it. Its coordinates are canvas pixels, whatever
// part of it the scroll area shows.
class TemplateCanvas : public QWidget {
public:
    explicit TemplateCanvas(TemplateEditorDialog* editor)
        : QWidget(editor)
        , m_editor(editor) {
        setCursor(Qt::CrossCursor);
        // Without tracking, move events come only while a button is held, and the coordinates
        // would not follow the pointer.
        setMouseTracking(true);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // The position is captured by value, so the guarded call does not depend on the event.
        if (event->button() == Qt::LeftButton)
            run_guarded(this, [this, at = event->position().toPoint()] { m_editor->on_click(at); });
    }
    void mouseMoveEvent(QMouseEvent* event) override { m_editor->on_motion(event->position().toPoint()); }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The image is painted first so that the markers and the line lie over it. A null image
        // leaves the white background.
        if (!m_editor->m_image.isNull())
            p.drawImage(0, 0, m_editor->m_image);
        for (const auto& [key, at] : m_editor->m_markers)
            draw_marker(p, key, at);
        if (m_editor->m_med_y)
            draw_med_line(p, *m_editor->m_med_y);
    }

private:
    void draw_marker(QPainter& p, const QString& key, QPoint at) {
        const QColor colour = item_color(key);
        p.setPen(QPen(colour, 2));
        p.drawLine(at.x() - kMarkerArm, at.y(), at.x() + kMarkerArm, at.y());
        p.drawLine(at.x(), at.y() - kMarkerArm, at.x(), at.y() + kMarkerArm);
        // Without a pen, the dot and the label's box are filled but not outlined.
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPoint(at.x(), at.y()), 4, 4);
        const QString label = pl::field_label(key);
        // An estimate of 7 pixels a character plus 12 of padding, not a measurement: a four-letter
        // label gets 7 x 4 + 12 = 40. A change of the label font calls for a new factor.
        const int w = 7 * static_cast<int>(label.size()) + 12;
        p.drawRect(QRect(QPoint(at.x() + 10, at.y() - 11), QPoint(at.x() + 10 + w, at.y() + 7)));
        p.setPen(Qt::white);
        p.setFont(app_font(8, true));
        // Starts 5 pixels inside the box drawn above, whose left edge is at +10.
        p.drawText(QRect(at.x() + 15, at.y() - 11, w, 18), Qt::AlignLeft | Qt::AlignVCenter, label);
        p.setBrush(Qt::NoBrush);
    }
    void draw_med_line(QPainter& p, int y) {
        const QColor colour(TemplateEditorDialog::MED_COLOR);
        QPen dashed(colour, 2);
        dashed.setDashPattern({3.0, 1.5}); // 6 and 3 pixels at a width of 2
        p.setPen(dashed);
        // Spans the shown image, since only the height of this line has a meaning.
        p.drawLine(0, y, m_editor->m_shown_w, y);
        p.setPen(colour);
        p.setFont(app_font(8, true));
        p.drawText(QRect(5, y - 21, 400, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("-- Zone medicaments --"));
    }

    TemplateEditorDialog* m_editor;
};

const QMap<QString, QString> TemplateEditorDialog::FIELD_COLORS = {
    {QStringLiteral("date"), QStringLiteral("#E74C3C")},
    {QStringLiteral("nom"), QStringLiteral("#2980B9")},
    {QStringLiteral("prenom"), QStringLiteral("#27AE60")},
    {QStringLiteral("age"), QStringLiteral("#F39C12")},
    {QStringLiteral("sexe"), QStringLiteral("#8E44AD")},
    {QStringLiteral("adresse"), QStringLiteral("#1ABC9C")}};

TemplateEditorDialog::TemplateEditorDialog(QWidget* parent, const QString& image_path,
                                           const FieldEntries& field_entries, QLineEdit* med_start_entry)
    : QDialog(parent)
    , m_field_entries(field_entries)
    , m_med_entry(med_start_entry) {
    // The dialog deletes itself on closing, so it has to be created with new, and a pointer kept
    // to it is dead afterwards. The boxes it was given belong to the form and must outlive it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Editeur modele ordonnance"));
    setWindowModality(Qt::ApplicationModal);
    resize(kWidth, kHeight);
    set_background(this, QStringLiteral("bg"));
    build_ui();
    // Comes after build_ui because it resizes the canvas made there.
    load_image(image_path);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // On a 1920 x 1080 screen the corner lands at (1920 - 900) / 2 = 510 and (1080 - 720) / 2
        // = 180.
        move(area.x() + (area.width() - kWidth) / 2, area.y() + (area.height() - kHeight) / 2);
    }
    // show() returns at once; the application modality set above is what blocks the other windows.
    show();
}

void TemplateEditorDialog::build_ui() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* toolbar = new QFrame(this);
    toolbar->setFixedHeight(50);
    set_background(toolbar, QStringLiteral("bg_card"));
    auto* tools = new QHBoxLayout(toolbar);
    tools->setContentsMargins(10, 0, 10, 0);
    tools->setSpacing(4);
    tools->addWidget(create_text_label(toolbar, QStringLiteral("Cliquez pour positionner:")));
    QStringList items(pl::FIELD_KEYS.begin(), pl::FIELD_KEYS.end());
    // The medication zone comes last, in line with the order in which on_click moves through the
    // items.
    items << MED;
    for (const QString& key : items) {
        auto* b = new QPushButton(pl::field_label(key), toolbar);
        b->setFont(app_font(8, true));
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, key] { select_field(key); });
        tools->addWidget(b);
        m_buttons.insert(key, b);
    }
    tools->addStretch(1);
    layout->addWidget(toolbar);
    // Called after the loop because it restyles the buttons held in m_buttons; one added later
    // would stay unstyled until the next selection.
    select_field(QStringLiteral("date"));

    m_scroll = new QScrollArea(this);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: white; border: 1px solid %1; }")
                                .arg(style_color(QStringLiteral("border"))));
    m_canvas = new TemplateCanvas(this);
    // A provisional size, which remains if the image does not load.
    m_canvas->setFixedSize(m_shown_w, m_shown_h);
    m_scroll->setWidget(m_canvas);
    auto* around = new QVBoxLayout;
    around->setContentsMargins(10, 10, 10, 10);
    around->addWidget(m_scroll);
    layout->addLayout(around, 1);

    auto* bottom = new QFrame(this);
    bottom->setFixedHeight(40);
    set_background(bottom, QStringLiteral("bg_card"));
    auto* bar = new QHBoxLayout(bottom);
    bar->setContentsMargins(10, 0, 10, 0);
    m_coords = create_text_label(bottom, QString(), 9, QStringLiteral("text_secondary"));
    bar->addWidget(m_coords);
    bar->addStretch(1);
    // Only closes: the clicks have already written their values into the boxes.
    bar->addWidget(create_styled_button(
        bottom, QStringLiteral("Appliquer"), [this] { close(); }, QStringLiteral("success")));
    layout->addWidget(bottom);
}

void TemplateEditorDialog::load_image(const QString& path) {
    const QImage full = stationery::read_upright(path);
    // An unreadable image leaves the ratio and size as they were, and no existing position is
    // drawn.
    if (full.isNull())
        return;
    // The cast avoids an integer division, which would give 0 for a wide image. An image twice
    // SHOWN_WIDTH gets 0.5, so its point (400, 1000) is shown at (200, 500). The cap of 1.0 keeps
    // a narrow image at its own size.
    m_ratio = std::min(static_cast<double>(SHOWN_WIDTH) / full.width(), 1.0);
    if (m_ratio < 1.0) {
        m_shown_w = static_cast<int>(full.width() * m_ratio);
        m_shown_h = static_cast<int>(full.height() * m_ratio);
        // Both sides were already scaled by the same ratio, so the aspect ratio needs no further
        // care here.
        m_image = full.scaled(m_shown_w, m_shown_h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        m_shown_w = full.width();
        m_shown_h = full.height();
        m_image = full;
    }
    m_canvas->setFixedSize(m_shown_w, m_shown_h);
    draw_existing();
}

void TemplateEditorDialog::draw_existing() {
    for (const QString& key : pl::FIELD_KEYS) {
        const auto it = m_field_entries.find(key);
        if (it == m_field_entries.end())
            continue;
        const auto x = box_number(it->second.first, 0);
        const auto y = box_number(it->second.second, 0);
        // One box that is not a number drops the whole marker; an empty one counts as 0.
        if (!x || !y)
            continue;
        const QPoint at(static_cast<int>(*x * m_ratio), static_cast<int>(*y * m_ratio));
        // A point at the origin is taken as not placed, which covers two empty boxes. X = 0 with Y
        // = 120 is still drawn.
        if (at.x() > 0 || at.y() > 0)
            draw_marker(key, at);
    }
    if (m_med_entry)
        if (const auto y = box_number(m_med_entry, kDefaultMedStart))
            draw_med_line(static_cast<int>(*y * m_ratio));
}

void TemplateEditorDialog::draw_marker(const QString& key, QPoint at) {
    // One marker per key: placing a field again moves its marker.
    m_markers[key] = at;
    m_canvas->update();
}

void TemplateEditorDialog::draw_med_line(int y) {
    m_med_y = y;
    m_canvas->update();
}

void TemplateEditorDialog::select_field(const QString& key) {
    m_active = key;
    // All buttons are restyled because the one chosen before has to lose its thick inset border.
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        const bool chosen = it.key() == key;
        it.value()->setStyleSheet(
            QStringLiteral(
                "QPushButton { background: %1; color: white; border: %2px %3 %4; padding: 4px 8px; }")
                .arg(item_color(it.key()).name())
                .arg(chosen ? 3 : 1)
                .arg(chosen ? QStringLiteral("inset") : QStringLiteral("solid"))
                .arg(chosen ? item_color(it.key()).darker(150).name() : item_color(it.key()).name()));
    }
}

QPoint TemplateEditorDialog::to_image(QPoint canvas_pos) const {
    // Undoes the scaling of draw_existing and drops the fraction: at a ratio of 0.4, canvas 101
    // gives 252.5 and is stored as 252.
    return {static_cast<int>(std::trunc(canvas_pos.x() / m_ratio)),
            static_cast<int>(std::trunc(canvas_pos.y() / m_ratio))};
}

void TemplateEditorDialog::on_click(QPoint canvas_pos) {
    const QPoint image = to_image(canvas_pos);
    // Only the height counts for the medication zone, and it stays active, so further clicks just
    // move the line.
    if (m_active == MED) {
        draw_med_line(canvas_pos.y());
        if (m_med_entry)
            m_med_entry->setText(QString::number(image.y()));
    } else {
        draw_marker(m_active, canvas_pos);
        // A field the form has no boxes for still gets its marker, but nothing is written.
        if (const auto it = m_field_entries.find(m_active); it != m_field_entries.end()) {
            it->second.first->setText(QString::number(image.x()));
            it->second.second->setText(QString::number(image.y()));
        }
        // Moves on to the next field so that the page can be filled by successive clicks; after
        // the last field comes the medication zone. A key not found also leads there, without
        // stepping past the end.
        const auto order = std::find(pl::FIELD_KEYS.begin(), pl::FIELD_KEYS.end(), m_active);
        const auto next = order == pl::FIELD_KEYS.end() ? order : std::next(order);
        select_field(next == pl::FIELD_KEYS.end() ? MED : *next);
    }
    m_coords->setText(QStringLiteral("X=%1, Y=%2").arg(image.x()).arg(image.y()));
}

void TemplateEditorDialog::on_motion(QPoint canvas_pos) {
    // Uses the same conversion as on_click, so the coordinates shown under the pointer are those a
    // click there would store.
    const QPoint image = to_image(canvas_pos);
    m_coords->setText(
        QStringLiteral("%1: X=%2, Y=%3").arg(pl::field_label(m_active)).arg(image.x()).arg(image.y()));
}

// The point is in canvas pixels, unlike the form's boxes; an item not yet placed gives nothing.
std::optional<QPoint> TemplateEditorDialog::marker(const QString& key) const {
    const auto it = m_markers.find(key);
    if (it == m_markers.end())
        return std::nullopt;
    return it->second;
}

QString TemplateEditorDialog::coordinate_text() const {
    return m_coords->text();
}

QWidget* TemplateEditorDialog::canvas() const {
    return m_canvas;
}
