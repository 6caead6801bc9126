#pragma once

#include <QDialog>
#include <QImage>
#include <QMap>
#include <QPoint>
#include <QString>

#include <map>
#include <optional>
#include <utility>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class TemplateCanvas;

// The field placement editor: the prescription's stationery image, scaled
// to the window, on which each click places the active field (or the top
// of the medication block) and writes its position, in pixels of the
// full-size image, into the settings form's boxes. It stores nothing: the
// positions reach the settings by the form's own save. It is modal while
// open and deletes itself when closed.
class TemplateEditorDialog : public QDialog {
    Q_OBJECT
public:
    using FieldEntries = std::map<QString, std::pair<QLineEdit*, QLineEdit*>>;

    static const QMap<QString, QString> FIELD_COLORS;
    // The medication start line, the item after "adresse".
    static inline const QString MED = QStringLiteral("_med");
    static inline const QString MED_COLOR = QStringLiteral("#34495E");
    // The widest the image is shown, in pixels.
    static constexpr int SHOWN_WIDTH = 780;

    // The caller has checked that the image loads.
    TemplateEditorDialog(QWidget* parent, const QString& image_path, const FieldEntries& field_entries,
                         QLineEdit* med_start_entry);

    void select_field(const QString& key);
    // A press of the first button at that canvas position.
    void on_click(QPoint canvas_pos);
    // The pointer moved to that canvas position.
    void on_motion(QPoint canvas_pos);

    const QString& active_item() const { return m_active; }
    double ratio() const { return m_ratio; }
    QSize shown_size() const { return {m_shown_w, m_shown_h}; }
    // The canvas position of the field's marker, if it has one.
    std::optional<QPoint> marker(const QString& key) const;
    // The canvas y of the medication start line, if drawn.
    std::optional<int> med_line_y() const { return m_med_y; }
    QString coordinate_text() const;
    QWidget* canvas() const;
    QScrollArea* scroll_area() const { return m_scroll; }
    QPushButton* item_button(const QString& key) const { return m_buttons.value(key); }

private:
    friend class TemplateCanvas;

    void build_ui();
    void load_image(const QString& path);
    void draw_existing();
    void draw_marker(const QString& key, QPoint at);
    void draw_med_line(int y);
    QPoint to_image(QPoint canvas_pos) const;

    FieldEntries m_field_entries;
    QLineEdit* m_med_entry;
    QString m_active;
    double m_ratio = 1.0;
    int m_shown_w = 600;
    int m_shown_h = 800;
    QImage m_image;
    std::map<QString, QPoint> m_markers;
    std::optional<int> m_med_y;
    QMap<QString, QPushButton*> m_buttons;
    TemplateCanvas* m_canvas = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_coords = nullptr;
};
