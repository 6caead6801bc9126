#pragma once

#include "core/record.h"

#include <QString>
#include <QWidget>

#include <map>

class QEvent;
class QLabel;
class QLineEdit;

// "Constantes vitales" of the consultation form: the vital signs two by two
// as the consultation holds them, and under them the body-mass index, which
// follows each key released in the weight or the height.
class VitalsSection : public QWidget {
    Q_OBJECT
public:
    VitalsSection(QWidget* parent, const db::Record& consultation);

    // The entry of a vital sign, or nullptr for another key.
    QLineEdit* field(const QString& key) const;
    // What the entries hold, by key.
    std::map<QString, QString> texts() const;
    QLabel* bmi_label() const { return m_bmi; }
    // Shows the index of the weight and the height as typed.
    void update_bmi();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::map<QString, QLineEdit*> m_fields;
    QLabel* m_bmi = nullptr;
};
