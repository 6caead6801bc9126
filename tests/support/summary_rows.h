/*
 * Inserts patients and consultations with plain SQL on a connection the caller supplies, returning
 * each new row's id so that a consultation can be tied to its patient. Neither helper commits, so
 * the caller's commit decides whether the rows stay.
 */
#pragma once

#include "database/connection.h"

// Rows written straight into the tables, so that the summaries and the
// search are tested on exactly the data they read.
struct PatientRow {
    // The defaults make a complete row, so a test sets only the fields its case depends on.
    const char* last_name = "Nom";
    const char* first_name = "Prenom";
    int is_archived = 0;
    const char* created_at = "2020-01-01 08:00:00";
    const char* phone = "";
    const char* mobile = "";
};

inline qint64 add_patient(db::Connection& conn, const PatientRow& p) {
    // The values are bound by position and must keep the order of the column list.
    conn.execute("INSERT INTO patients (last_name, first_name, is_archived, created_at, phone, mobile) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                 {p.last_name, p.first_name, p.is_archived, p.created_at, p.phone, p.mobile});
    return conn.last_insert_id();
}

inline qint64 add_consultation(db::Connection& conn, qint64 patient_id, const QString& date,
                               const QString& diagnosis = QString(), const QString& reason = QString()) {
    conn.execute("INSERT INTO consultations (patient_id, consultation_date, diagnosis, reason) "
                 "VALUES (?1, ?2, ?3, ?4)",
                 {patient_id, date, diagnosis, reason});
    return conn.last_insert_id();
}
