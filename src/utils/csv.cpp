#include "utils/csv.h"

#include "database/error.h"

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
    QString text = csv_line(header);
    for (const auto& row : rows)
        text += csv_line(row);
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

QByteArray records_csv(const db::Records& records) {
    const QStringList header = records.empty() ? QStringList() : records.front().keys();
    std::vector<db::Params> rows;
    rows.reserve(records.size());
    for (const auto& record : records) {
        db::Params row;
        row.reserve(static_cast<std::size_t>(header.size()));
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
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw db::Error(QStringLiteral("Impossible d'ecrire le fichier %1: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
}

std::vector<QStringList> parse_csv(QStringView text) {
    std::vector<QStringList> rows;
    if (text.startsWith(QChar(0xFEFF)))
        text = text.mid(1);
    QStringList row;
    QString field;
    bool quoted = false;   // inside a quoted part of the field
    bool row_open = false; // something of the current row has been read
    const qsizetype n = text.size();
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
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"' && field.isEmpty()) {
            quoted = true;
            row_open = true;
        } else if (c == u',') {
            row << field;
            field.clear();
            row_open = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            end_row();
        } else {
            field += c;
            row_open = true;
        }
    }
    if (row_open || quoted)
        end_row();
    return rows;
}

std::vector<QStringList> read_csv_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw db::Error(QStringLiteral("Impossible d'ouvrir le fichier %1: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw db::Error(QStringLiteral("Impossible de lire le fichier %1: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
    // The decoder keeps the byte-order mark: parse_csv removes exactly one,
    // and a second U+FEFF is the first field's own text.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw db::Error(QStringLiteral("Le fichier %1 n'est pas un texte UTF-8 valide")
                            .arg(QDir::toNativeSeparators(path)));
    return parse_csv(text);
}

} // namespace utils
