#pragma once

// The rules of the consultation screen and its form that need no window:
// the list's rows, the form's fields, how vital signs are read, the body-
// mass index text, the acts and their prices, the rows a save writes, and
// the name under which an attached file is copied.

#include "core/record.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace consultation_rules {

inline const QString MSG_PATIENT_REQUIRED = QStringLiteral("Patient obligatoire.");

// ---- the list --------------------------------------------------------------

// Consultations the list shows, newest first.
constexpr int LIST_LIMIT = 200;
// Characters of the reason and the diagnosis that a list row shows.
constexpr int LIST_TEXT_CHARS = 40;

// id, date as day/month/year, patient name, reason and diagnosis cut to
// LIST_TEXT_CHARS characters.
QStringList list_row(const db::Record& consultation);

// ---- the form's fields -------------------------------------------------------

enum class VitalKind { Real, Whole };

struct VitalField {
    QString key;   // column of consultations and vitals
    QString label; // as the form shows it
    VitalKind kind;
    // The values a measurement can take, both ends included: none is zero
    // or below, none beyond plain physical bounds.
    double min;
    double max;
};
// The eight vital signs in grid order: row by row, left then right, with
// their bounds: weight 0.2 to 500 kg, height 20 to 280 cm, systolic
// pressure 40 to 300 and diastolic 20 to 200 mmHg, pulse 20 to 300 a
// minute, temperature 30 to 45 degrees, saturation 50 to 100 %, glycaemia
// 0.1 to 1500 (g/L, mmol/L or mg/dL: the form names no unit).
const std::vector<VitalField>& vital_fields();

// The text columns the form edits, in form order (after patient and date,
// vital signs left out): reason, symptoms, clinical_exam, diagnosis,
// diagnosis_code, treatment, notes, follow_up.
const QStringList& text_columns();

// ---- vital signs and the body-mass index -------------------------------------

struct VitalReading {
    db::Value value; // NULL for an empty text
    QString error;   // French, naming the field; empty when the text was read
};
// The trimmed text as a number of its kind, the point as decimal separator:
// "70", "70.5" or ".5" for a real, "120" for a whole number (a sign is
// allowed). Anything else (a decimal in a whole field, a decimal comma,
// letters), or a number outside the field's bounds, gives an error naming
// the field's label.
VitalReading read_vital(const VitalField& field, const QString& text);

// What a vital-sign field shows for its stored value: empty for NULL, a
// real with its decimal part ("70.0"), a whole number as such.
QString vital_text(const db::Value& stored);

// The live label for the typed weight and height: "IMC: 22.9" when both
// read as numbers above 0, else "IMC: -". An empty text counts as 0.
QString bmi_text(const QString& weight_text, const QString& height_text);
// The label for a stored bmi: "IMC: " and the value when present and not
// zero, else "IMC: -".
QString stored_bmi_text(const db::Value& bmi);

// ---- acts ---------------------------------------------------------------------

struct ActChoice {
    qint64 id = 0;
    QString name;
    QString code;
    double price = 0.0; // the default price when the form was built
    bool ticked = false;
};
// One choice per active act, in the given order: ticked when the stored
// consultation holds that act; on a new consultation (no stored acts
// given) the act of code "C" is ticked instead. Stored acts that are no
// longer active give no choice.
std::vector<ActChoice> act_choices(const db::Records& active_acts,
                                   const std::optional<db::Records>& stored_acts);
// The (act id, default price to the centime) pairs of the ticked choices,
// in their order.
db::ActPrices ticked_act_prices(const std::vector<ActChoice>& choices);

// ---- what a save writes ---------------------------------------------------------

struct FormInput {
    std::optional<qint64> patient_id;
    QString date_text;
    // Text columns (text_columns()) and vital signs (by key) as typed.
    std::map<QString, QString> texts;
};

struct FormData {
    db::Record record; // the consultation's columns
    QString error;     // why nothing may be stored; empty when record is good
};
// The consultation's record: patient_id, consultation_date (read with
// parse_date_input and stored as YYYY-MM-DD), the text columns trimmed,
// the vital signs read by read_vital (an empty field NULL) and bmi: the
// calculated value when weight and height are both present and non-zero,
// else NULL, so that an update clearing them clears the stored value too.
// The first refusal wins: no patient, an unreadable date, then the first
// vital sign in grid order that is not a number of its kind within its
// bounds, then a diastolic pressure not below the systolic one.
FormData read_form(const FormInput& input);

// The vital-signs row of a consultation record: patient_id,
// measurement_date (the consultation date) and every vital sign and bmi
// that has a value; nothing unless weight, systolic_bp or temperature holds
// a non-zero value. consultation_id is left to the save.
std::optional<db::Record> vitals_row(const db::Record& consultation);

// An attachment row for a chosen file named file_name (its own name,
// without folder) and stored at stored_path: patient_id, file_name,
// file_path, file_type, description and label (both the trimmed label).
// consultation_id is left to the save.
db::Record attachment_row(qint64 patient_id, const QString& file_name, const QString& stored_path,
                          const QString& label);

// ---- attachment files ---------------------------------------------------------------

// The name's last extension with its leading dot, in the name's own case
// (".PDF"); empty when the name has none. Leading dots do not start one.
QString file_type_of(const QString& file_name);
// A name under which a file called file_name can be copied into a folder
// without replacing anything: the name itself when taken(name) is false,
// else "bilan (1).pdf", "bilan (2).pdf"... the first one not taken.
QString free_file_name(const QString& file_name, const std::function<bool(const QString&)>& taken);
// "[label]" for a stored attachment's label, else its description, else "".
QString attachment_caption(const db::Record& attachment);

} // namespace consultation_rules
