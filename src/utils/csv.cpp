/*
 * Turns rows of values into CSV text and CSV text back into rows of strings. On the way out,
 * csv_field quotes, csv_line joins, csv_document assembles the bytes, and records_csv feeds it
 * after laying records out as rows. On the way in, read_csv_file decodes the whole file, lets
 * csv_separator choose the separator and passes both to parse_csv. No state outlives a call, and
 * file or parsing failures surface as db::Error.
 */
#include "utils/csv.h"

#include "core/error.h"
#include "utils/constants.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace utils {

QString csv_field(const QString& text) {
    const bool needs_quotes =
        text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r');
    if (!needs_quotes)
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer pair is added, or the outer ones would be doubled
    // too: 5"x becomes "5""x".
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString csv_field(const db::Value& value) {
    return csv_field(value.to_text());
}

QString csv_line(const QStringList& fields) {
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i)
            line += u',';
        line += csv_field(fields[i]);
    }
    return line + QStringLiteral("\r\n");
}

QString csv_line(const db::Params& values) {
    QString line;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            line += u',';
        line += csv_field(values[i]);
    }
    return line + QStringLiteral("\r\n");
}

QByteArray csv_document(const QStringList& header, const std::vector<db::Params>& rows) {
    // Amounts go out to the centime: a sum stored as 2000.4499999999998 is
    // the 2000.45 it stands for.
    std::vector<std::size_t> amounts;
    // Amount columns are found once, by position in the header, so each row must hold its values
    // in header order.
    for (qsizetype i = 0; i < header.size(); ++i)
        if (constants::is_amount_column(header[i]))
            amounts.push_back(static_cast<std::size_t>(i));
    QString text = csv_line(header);
    db::Params written;
    for (const auto& row : rows) {
        written = row;
        // Works on the copy, leaving the caller's rows unchanged. A row shorter than the header is
        // accepted, and integers, text and NULL pass unrounded.
        for (const std::size_t i : amounts)
            if (i < written.size() && written[i].is_real())
                written[i] = constants::round_to_cents(written[i].to_double());
        text += csv_line(written);
    }
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

QByteArray records_csv(const db::Records& records) {
    // front() needs at least one record; with none the header is empty and the file is just the
    // mark and one CRLF.
    const QStringList header = records.empty() ? QStringList() : records.front().keys();
    std::vector<db::Params> rows;
    rows.reserve(records.size());
    for (const auto& record : records) {
        db::Params row;
        row.reserve(static_cast<std::size_t>(header.size()));
        // Values are fetched by key, not by position, so a record with another key order still
        // lines up with the header.
        for (const QString& key : header)
            row.push_back(record[key]);
        rows.push_back(std::move(row));
    }
    return csv_document(header, rows);
}

void write_file(const QString& path, const QByteArray& bytes) {
    // Written aside and renamed over the target, so that a failure never
    // leaves half a file in place of the previous one.
    QSaveFile file(path);
    // Each step runs only if the one before succeeded. Without commit() the target keeps its
    // previous content.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw db::Error(QStringLiteral("Impossible d'ecrire le fichier %1: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
}

std::vector<QStringList> parse_csv(QStringView text, QChar separator) {
    std::vector<QStringList> rows;
    if (text.startsWith(QChar(0xFEFF)))
        text = text.mid(1);
    QStringList row;
    QString field;
    bool quoted = false;   // inside a quoted part of the field
    bool row_open = false; // something of the current row has been read
    qsizetype line = 1;    // of the text, line breaks inside quotes counted
    qsizetype quote_line = 0;
    const qsizetype n = text.size();
    // Closes the current row. An open row gets its last field even when empty, so "a," gives two
    // fields, while an untouched line gives a row with none.
    auto end_row = [&] {
        if (row_open)
            row << field;
        rows.push_back(std::move(row));
        row = QStringList();
        field.clear();
        row_open = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QChar(0))
            throw db::Error(
                QStringLiteral("ligne %1 : un caractere nul (octet 0) s'y trouve, ce n'est pas un texte CSV.")
                    .arg(line));
        // In a CRLF pair only the LF counts as the break, so the pair ends one row and adds one to
        // the line number.
        const bool line_break = c == u'\n' || (c == u'\r' && !(i + 1 < n && text[i + 1] == u'\n'));
        if (quoted) {
            if (c == u'"') {
                // Inside quotes a doubled quote stands for one, and the second is skipped so that
                // it does not close the field.
                if (i + 1 < n && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty()) {
            // A quote opens a quoted part only while the field is empty; in 5" it is plain text.
            // Marking the row open makes a line holding just "" one empty field, not an empty row.
            quoted = true;
            quote_line = line;
            row_open = true;
        } else if (c == separator) {
            row << field;
            field.clear();
            row_open = true;
        } else if (c == u'\r' || c == u'\n') {
            if (line_break)
                end_row();
        } else {
            field += c;
            row_open = true;
        }
        if (line_break)
            ++line;
    }
    // An unclosed quote would take the rest of the file as one field.
    if (quoted)
        throw db::Error(
            QStringLiteral("ligne %1 : un guillemet ouvert n'est jamais referme.").arg(quote_line));
    // Delivers a last line that has no line break; text ending with a break gains no extra row.
    if (row_open)
        end_row();
    return rows;
}

QChar csv_separator(QStringView text) {
    if (text.startsWith(QChar(0xFEFF)))
        text = text.mid(1);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QStringView line = text.mid(start, end - start);
        if (!line.trimmed().isEmpty())
            return line.contains(u';') && !line.contains(u',') ? QChar(u';') : QChar(u',');
        // Steps over one break character. After a CR, the LF of the pair shows up as an empty line
        // and is skipped as blank.
        start = end + 1;
    }
    return u',';
}

std::vector<QStringList> read_csv_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw db::Error(QStringLiteral("Impossible d'ouvrir le fichier %1: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it got, so a failed read shows only in error().
    if (file.error() != QFileDevice::NoError)
        throw db::Error(QStringLiteral("Impossible de lire le fichier %1: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
    // The decoder keeps the byte-order mark: parse_csv removes exactly one,
    // and a second U+FEFF is the first field's own text.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    // The conversion to QString is what runs the decoder, so hasError() means something only after
    // it. Stateless makes a sequence cut off at the end an error.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw db::Error(QStringLiteral("Le fichier %1 n'est pas un texte UTF-8 valide : ouvrez-le dans votre "
                                       "tableur et enregistrez-le au format CSV UTF-8.")
                            .arg(QDir::toNativeSeparators(path)));
    try {
        return parse_csv(text, csv_separator(text));
    } catch (const db::Error& e) {
        // The parser's message starts with "ligne N", so it reads on after the comma here.
        throw db::Error(QStringLiteral("Le fichier %1 ne peut pas etre lu, %2")
                            .arg(QDir::toNativeSeparators(path), e.message()));
    }
}

} // namespace utils
