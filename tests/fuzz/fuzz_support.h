#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// What the fuzz targets share: a scratch folder of their own, the input as
// a file, a prepared database and workbooks built around fuzzed parts.
namespace fuzz {

// The input as bytes (no copy is kept past the call).
QByteArray input(const std::uint8_t* data, std::size_t size);
// Writes bytes to a file of that name in the scratch folder; its path.
QString write_file(const QString& name, const QByteArray& bytes);
// Points the data store at the scratch folder and prepares its database,
// once per process.
void prepare_database();
// A valid workbook whose sheet data and shared strings are the given
// texts: the zip and the other parts are sound, so the fuzzer spends its
// time in the XML the reader parses.
QByteArray workbook_around(const QByteArray& sheet_data, const QByteArray& strings);
// Splits the input at its first NUL byte: (before, after).
std::pair<QByteArray, QByteArray> split_at_nul(const QByteArray& bytes);

} // namespace fuzz
