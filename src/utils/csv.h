#pragma once

#include "core/record.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace utils {

// The one CSV form of every import and export: UTF-8 with a byte-order
// mark, commas, CRLF line ends, a field in double quotes only when it holds
// a comma, a quote or a line break (quotes inside doubled).

// One field; a value as its text: NULL empty, a real as 1500.0.
QString csv_field(const QString& text);
QString csv_field(const db::Value& value);
// One line of fields with its CRLF.
QString csv_line(const QStringList& fields);
QString csv_line(const db::Params& values);

// A whole file: the byte-order mark, the header line, one line per row.
// Reals under an amount column (constants::is_amount_column) are written
// to the centime: 1500.0, 1500.75, 2000.45.
QByteArray csv_document(const QStringList& header, const std::vector<db::Params>& rows);
// Records as a file: the first record's keys as the header, each record's
// values under those keys.
QByteArray records_csv(const db::Records& records);
// Writes the bytes to path, replacing any file there; db::Error on failure.
void write_file(const QString& path, const QByteArray& bytes);

// Reads CSV text: quoted fields may hold commas, doubled quotes and line
// breaks; lines end with LF, CRLF or CR; a leading byte-order mark is
// skipped. An empty line gives an empty row.
// Fields are separated by separator (a comma unless told).
// Raises db::Error, in French and naming the line (from 1, line breaks
// inside quotes counted), for a NUL character and for a quote that is
// never closed (the line where it opened): neither is a text to import.
std::vector<QStringList> parse_csv(QStringView text, QChar separator = u',');
// The separator of a CSV text: a semicolon when its first non-blank line
// holds one and no comma (the CSV of a French spreadsheet), else a comma.
QChar csv_separator(QStringView text);
// Reads the whole file and decodes it as UTF-8 first, then parses it with
// its csv_separator: db::Error when it cannot be opened, is not valid
// UTF-8 (the text says how to save it so) or cannot be parsed (the text
// names the file and the line), so that nothing is read from a
// half-decoded file.
std::vector<QStringList> read_csv_file(const QString& path);

} // namespace utils
