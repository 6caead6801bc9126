#pragma once

#include "views/base/base_view.h"

#include <optional>

class QLabel;

// Stands in for a screen that is not written yet: it says so, and accepts
// hand-offs by showing which patient it was given.
class PlaceholderView : public BaseView {
    Q_OBJECT
public:
    PlaceholderView(QWidget* parent, AppContext* app, const QString& title);

    bool accepts_patient_hand_off() const override { return true; }
    void open_patient_form(qint64 patient_id) override;

    std::optional<qint64> handed_patient_id() const { return m_patient_id; }
    QString message() const;
    QString patient_text() const;

private:
    QLabel* m_message;
    QLabel* m_patient;
    std::optional<qint64> m_patient_id;
};
