#include "utils/xlsx_reader.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStringList>
#include <QXmlStreamReader>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/unzip.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace utils {

namespace {

// Excel's last column, XFD: a reference beyond it is damage, and would
// otherwise make one row allocate without bound.
constexpr int kMaxColumns = 16384;
// Excel's last row: a number beyond it is damage.
constexpr qint64 kMaxSheetRows = 1'048'576;
// A real start tag has a handful of attributes (a sheet's root, with its
// namespaces, a few dozen) and well under a kilobyte. Qt's reader checks
// attributes against each other, so a tag with thousands would take it
// seconds: such a part is refused before the reader sees it.
constexpr int kMaxAttributes = 100;
constexpr qint64 kMaxTagBytes = 64 * 1024;

// What the guard refused in a part.
enum class Refusal { None, Dtd, Tag };

// Passes a part's bytes through to the XML reader, refusing what no
// workbook holds: a document type declaration (its entities would expand
// past every size limit) and start tags of absurd size or attribute count.
// A refusal ends the data; the reader then reports it instead of the XML
// error that follows.
class PartGuard : public QIODevice {
public:
    explicit PartGuard(QIODevice* source)
        : m_source(source) {
        open(QIODevice::ReadOnly);
    }

    Refusal refusal() const { return m_refusal; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 max_size) override {
        if (m_refusal != Refusal::None)
            return -1;
        const qint64 n = m_source->read(data, max_size);
        if (n <= 0)
            return n;
        for (qint64 i = 0; i < n; ++i)
            if (!scan(data[i]))
                return -1;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    enum class State { Text, TagStart, Tag, Quoted, Declaration };

    bool refuse(Refusal why) {
        m_refusal = why;
        return false;
    }

    bool scan(char c) {
        switch (m_state) {
        case State::Text:
            if (c == '<') {
                m_state = State::TagStart;
                m_tag_bytes = 1;
                m_attributes = 0;
            }
            return true;
        case State::TagStart:
            if (c == '!') {
                m_state = State::Declaration;
                m_declaration.clear();
                return true;
            }
            m_state = c == '>' ? State::Text : State::Tag;
            return true;
        case State::Declaration:
            // Comments and CDATA are passed over; only <!DOCTYPE is refused.
            if (m_declaration.size() < 7) {
                m_declaration += c;
                if (m_declaration == "DOCTYPE")
                    return refuse(Refusal::Dtd);
            }
            if (c == '>')
                m_state = State::Text;
            return true;
        case State::Tag:
            if (c == '"' || c == '\'') {
                m_quote = c;
                m_state = State::Quoted;
            } else if (c == '=' && ++m_attributes > kMaxAttributes) {
                return refuse(Refusal::Tag);
            } else if (c == '>') {
                m_state = State::Text;
                return true;
            }
            break;
        case State::Quoted:
            if (c == m_quote)
                m_state = State::Tag;
            break;
        }
        return ++m_tag_bytes <= kMaxTagBytes || refuse(Refusal::Tag);
    }

    QIODevice* m_source;
    Refusal m_refusal = Refusal::None;
    State m_state = State::Text;
    char m_quote = 0;
    qint64 m_tag_bytes = 0;
    int m_attributes = 0;
    QByteArray m_declaration;
};

QString megabytes(qint64 bytes) {
    return QString::number(bytes / (1024 * 1024));
}

// The text of a string item (<si> of the shared strings, <is> of an inline
// cell): its <t>, or the <t> of each rich-text run. Phonetic runs (<rPh>)
// are reading aids for East Asian text, not part of the value. Iterative:
// a file nesting elements a million deep must not exhaust the stack.
QString read_string_item(QXmlStreamReader& xml) {
    QString text;
    int depth = 0;
    while (!xml.atEnd() && !xml.hasError()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"t")
                text += xml.readElementText(QXmlStreamReader::SkipChildElements);
            else if (xml.name() == u"rPh")
                xml.skipCurrentElement();
            else
                ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 0)
                break;
            --depth;
        }
    }
    return text;
}

QString attribute(const QXmlStreamReader& xml, const char* name) {
    return xml.attributes().value(QLatin1StringView(name)).toString();
}

// r:id of <sheet>: matched by local name so that both the transitional and
// the strict relationship namespaces are understood.
QString relationship_id(const QXmlStreamReader& xml) {
    for (const QXmlStreamAttribute& a : xml.attributes())
        if (a.name() == u"id" && !a.namespaceUri().isEmpty())
            return a.value().toString();
    return {};
}

struct SheetEntry {
    QString name;
    QString relationship;
};

struct Relationship {
    QString type;
    QString target;
};

// One part open for reading, through its guard.
struct OpenPart {
    QString name;
    std::unique_ptr<QuaZipFile> file;
    std::unique_ptr<PartGuard> guard;
};

} // namespace

const XlsxCell& XlsxRow::cell(int column) const {
    static const XlsxCell empty;
    return column >= 0 && column < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(column)]
                                                                  : empty;
}

struct XlsxReader::Impl {
    QString path;
    XlsxLimits limits;
    QuaZip zip;
    QStringList shared_strings;
    QString sheet_name;
    QString sheet_part;

    // The active sheet, parsed as it is read.
    OpenPart sheet;
    QXmlStreamReader sheet_xml;
    int max_columns = kMaxColumns;
    bool in_sheet_data = false;
    bool finished = false;
    qint64 rows_read = 0;
    qint64 last_row = 0;
    qint64 cell_slots = 0;

    explicit Impl(const QString& p, XlsxLimits l)
        : path(p)
        , limits(l)
        , zip(p) {}

    QString file_name() const { return QFileInfo(path).fileName(); }

    [[noreturn]] void damaged(const QString& part) const {
        throw XlsxError(
            QStringLiteral("Classeur endommage (%1): la partie %2 est illisible.").arg(file_name(), part));
    }

    bool has_part(const QString& part) { return zip.setCurrentFile(part, QuaZip::csInsensitive); }

    // Opens one part; the zip holds one open part at a time. The size is
    // the one in the zip's directory: the inflater stops there, so a part
    // claiming a small size cannot inflate to more.
    OpenPart open_part(const QString& part) {
        if (!has_part(part))
            throw XlsxError(
                QStringLiteral("Le fichier %1 n'est pas un classeur XLSX: la partie %2 est absente.")
                    .arg(file_name(), part));
        QuaZipFileInfo64 info;
        if (zip.getCurrentFileInfo(&info) &&
            info.uncompressedSize > static_cast<quint64>(limits.max_entry_bytes))
            too_big_entry();
        OpenPart open;
        open.name = part;
        open.file = std::make_unique<QuaZipFile>(&zip);
        if (!open.file->open(QIODevice::ReadOnly))
            damaged(part);
        open.guard = std::make_unique<PartGuard>(open.file.get());
        return open;
    }

    // After the XML of a part: what the guard refused, else the reader's
    // error, else the part is read to its end so that the zip's checksum of
    // it is checked (a changed byte in a stored part reads as valid XML).
    void finish_part(OpenPart& part, const QXmlStreamReader& xml) {
        if (!part.file)
            return;
        switch (part.guard->refusal()) {
        case Refusal::Dtd:
            throw XlsxError(QStringLiteral("Classeur endommage (%1): la partie %2 contient une declaration "
                                           "de type de document, qu'aucun classeur ne contient.")
                                .arg(file_name(), part.name));
        case Refusal::Tag:
            throw XlsxError(QStringLiteral("Classeur endommage (%1): la partie %2 contient un element "
                                           "demesure (plus de %3 attributs ou de %4 Ko).")
                                .arg(file_name(), part.name, QString::number(kMaxAttributes),
                                     QString::number(kMaxTagBytes / 1024)));
        case Refusal::None:
            break;
        }
        if (xml.hasError())
            damaged(part.name);
        char buffer[64 * 1024];
        while (part.file->read(buffer, sizeof buffer) > 0) {
        }
        part.file->close();
        const int zip_error = part.file->getZipError();
        part.guard.reset();
        part.file.reset();
        if (zip_error != UNZ_OK)
            damaged(part.name);
    }

    [[noreturn]] void too_big_entry() const {
        throw XlsxError(
            QStringLiteral("Classeur trop volumineux (%1): une partie depasse %2 Mo une fois decompressee.")
                .arg(file_name(), megabytes(limits.max_entry_bytes)));
    }

    // Parses a whole (small) part with the given reader of its elements.
    void parse_part(const QString& part, const std::function<void(QXmlStreamReader&)>& on_start_element) {
        OpenPart open = open_part(part);
        QXmlStreamReader xml(open.guard.get());
        while (!xml.atEnd() && !xml.hasError()) {
            if (xml.readNext() == QXmlStreamReader::StartElement)
                on_start_element(xml);
        }
        finish_part(open, xml);
    }

    QHash<QString, Relationship> read_relationships(const QString& part) {
        QHash<QString, Relationship> out;
        if (!has_part(part))
            return out;
        parse_part(part, [&](QXmlStreamReader& xml) {
            if (xml.name() != u"Relationship" || attribute(xml, "TargetMode") == u"External")
                return;
            out.insert(attribute(xml, "Id"), {attribute(xml, "Type"), attribute(xml, "Target")});
        });
        return out;
    }

    static QString folder_of(const QString& part) {
        const qsizetype slash = part.lastIndexOf(u'/');
        return slash < 0 ? QString() : part.left(slash + 1);
    }

    // A relationship target is relative to the folder of the part that
    // names it, or absolute from the package root when it starts with "/".
    static QString resolve(const QString& base_part, const QString& target) {
        if (target.startsWith(u'/'))
            return QDir::cleanPath(target.mid(1));
        return QDir::cleanPath(folder_of(base_part) + target);
    }

    static QString relationships_of(const QString& part) {
        return folder_of(part) + QStringLiteral("_rels/") + part.mid(folder_of(part).size()) +
               QStringLiteral(".rels");
    }

    QString workbook_part() {
        for (const Relationship& r : read_relationships(QStringLiteral("_rels/.rels")))
            if (r.type.endsWith(u"/officeDocument"))
                return resolve(QString(), r.target);
        return QStringLiteral("xl/workbook.xml");
    }

    void open() {
        if (!QFileInfo(path).isFile())
            throw XlsxError(QStringLiteral("Classeur introuvable: %1").arg(path));
        if (!zip.open(QuaZip::mdUnzip))
            throw XlsxError(
                QStringLiteral("Le fichier %1 n'est pas un classeur XLSX lisible (fichier endommage, "
                               "protege par un mot de passe ou d'un autre format).")
                    .arg(file_name()));

        const QString workbook = workbook_part();
        int active_tab = 0;
        bool view_seen = false;
        std::vector<SheetEntry> sheets;
        parse_part(workbook, [&](QXmlStreamReader& xml) {
            if (xml.name() == u"workbookView" && !view_seen) {
                view_seen = true;
                active_tab = attribute(xml, "activeTab").toInt();
            } else if (xml.name() == u"sheet") {
                sheets.push_back({attribute(xml, "name"), relationship_id(xml)});
            }
        });
        if (sheets.empty())
            throw XlsxError(QStringLiteral("Le classeur %1 ne contient aucune feuille.").arg(file_name()));
        if (active_tab < 0 || active_tab >= static_cast<int>(sheets.size()))
            active_tab = 0;
        const SheetEntry& active = sheets[static_cast<std::size_t>(active_tab)];

        const auto relationships = read_relationships(relationships_of(workbook));
        const auto it = relationships.constFind(active.relationship);
        if (it == relationships.cend())
            damaged(workbook);
        sheet_name = active.name;
        sheet_part = resolve(workbook, it->target);

        // One shared-strings part: a workbook naming it again (or naming
        // others) must not make it be read over and over.
        for (const Relationship& r : relationships) {
            if (r.type.endsWith(u"/sharedStrings")) {
                read_shared_strings(resolve(workbook, r.target));
                break;
            }
        }

        sheet = open_part(sheet_part);
        sheet_xml.setDevice(sheet.guard.get());
    }

    void read_shared_strings(const QString& part) {
        parse_part(part, [&](QXmlStreamReader& xml) {
            if (xml.name() == u"si")
                shared_strings << read_string_item(xml);
        });
    }

    XlsxCell make_cell(QStringView type, const QString& value, bool has_value, const QString& inline_text,
                       bool has_inline) const {
        XlsxCell cell;
        if (type == u"inlineStr") {
            cell.kind = XlsxCell::Kind::Text;
            cell.text = has_inline ? inline_text : value;
            return cell;
        }
        // An empty value (<v/>, or the <v></v> that some writers leave after
        // a formula never computed) is an empty cell, not damage.
        if (!has_value || value.trimmed().isEmpty())
            return cell;
        if (type == u"s") {
            bool ok = false;
            const qint64 index = value.trimmed().toLongLong(&ok);
            if (!ok || index < 0 || index >= shared_strings.size())
                damaged(sheet_part);
            cell.kind = XlsxCell::Kind::Text;
            cell.text = shared_strings[static_cast<qsizetype>(index)];
        } else if (type == u"str" || type == u"d") {
            cell.kind = XlsxCell::Kind::Text;
            cell.text = value;
        } else if (type == u"b") {
            cell.kind = XlsxCell::Kind::Boolean;
            cell.number = value.trimmed() == u"1" || value.trimmed() == u"true" ? 1 : 0;
            cell.text = cell.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        } else if (type == u"e") {
            cell.kind = XlsxCell::Kind::Error;
            cell.text = value;
        } else {
            bool ok = false;
            const double number = value.trimmed().toDouble(&ok);
            if (!ok)
                damaged(sheet_part);
            cell.kind = XlsxCell::Kind::Number;
            cell.number = number;
            cell.text = xlsx_number_text(number);
        }
        return cell;
    }

    // At <c>: reads it whole. A cell without a reference follows the
    // previous one.
    void read_cell(XlsxRow& row, int& next_column) {
        QXmlStreamReader& xml = sheet_xml;
        const QString reference = attribute(xml, "r");
        int column = reference.isEmpty() ? next_column : xlsx_column_index(reference);
        if (column < 0 || column >= kMaxColumns)
            damaged(sheet_part);
        const QString type = attribute(xml, "t");
        QString value;
        QString inline_text;
        bool has_value = false;
        bool has_inline = false;
        while (xml.readNextStartElement()) {
            if (xml.name() == u"v") {
                value = xml.readElementText(QXmlStreamReader::SkipChildElements);
                has_value = true;
            } else if (xml.name() == u"is") {
                inline_text = read_string_item(xml);
                has_inline = true;
            } else {
                // The formula itself (<f>): its last computed value is in <v>.
                xml.skipCurrentElement();
            }
        }
        next_column = column + 1;
        if (column >= max_columns)
            return;
        XlsxCell cell = make_cell(type, value, has_value, inline_text, has_inline);
        if (cell.is_empty())
            return;
        if (static_cast<int>(row.cells.size()) <= column) {
            cell_slots += column + 1 - static_cast<qint64>(row.cells.size());
            if (cell_slots > limits.max_cell_slots)
                throw XlsxError(QStringLiteral("Classeur trop volumineux (%1): plus de %2 cellules.")
                                    .arg(file_name(), QString::number(limits.max_cell_slots)));
            row.cells.resize(static_cast<std::size_t>(column) + 1);
        }
        row.cells[static_cast<std::size_t>(column)] = std::move(cell);
    }

    // At <row>: reads it whole.
    void read_row(XlsxRow& row) {
        QXmlStreamReader& xml = sheet_xml;
        if (++rows_read > limits.max_rows)
            throw XlsxError(QStringLiteral("Classeur trop volumineux (%1): plus de %2 lignes.")
                                .arg(file_name(), QString::number(limits.max_rows)));
        // A row without a number follows the previous one. Any other text
        // than a row number of the sheet, one past every integer type
        // included, is damage: never a row without number.
        const QString reference = attribute(xml, "r").trimmed();
        if (reference.isEmpty()) {
            row.number = last_row + 1;
        } else {
            qint64 number = 0;
            for (const QChar c : reference) {
                if (c < u'0' || c > u'9')
                    damaged(sheet_part);
                // Held just past the last row, so that no length overflows.
                number = std::min(number * 10 + (c.unicode() - u'0'), kMaxSheetRows + 1);
            }
            if (number < 1)
                damaged(sheet_part);
            row.number = number;
        }
        if (row.number > kMaxSheetRows)
            damaged(sheet_part);
        last_row = row.number;
        row.cells.clear();
        int next_column = 0;
        while (xml.readNextStartElement()) {
            if (xml.name() == u"c")
                read_cell(row, next_column);
            else
                xml.skipCurrentElement();
        }
    }

    bool next_row(XlsxRow& row) {
        if (finished)
            return false;
        QXmlStreamReader& xml = sheet_xml;
        while (!xml.atEnd() && !xml.hasError()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                if (xml.name() == u"sheetData") {
                    in_sheet_data = true;
                } else if (in_sheet_data && xml.name() == u"row") {
                    read_row(row);
                    if (xml.hasError())
                        break;
                    return true;
                }
            } else if (token == QXmlStreamReader::EndElement && xml.name() == u"sheetData") {
                // Whatever follows the cells (merges, print settings) is not
                // parsed, only read for the checksum.
                break;
            }
        }
        finish();
        return false;
    }

    void finish() {
        finished = true;
        finish_part(sheet, sheet_xml);
    }
};

XlsxReader::XlsxReader(const QString& path, XlsxLimits limits)
    : m(std::make_unique<Impl>(path, limits)) {
    m->open();
}

XlsxReader::~XlsxReader() = default;

QString XlsxReader::sheet_name() const {
    return m->sheet_name;
}

bool XlsxReader::next_row(XlsxRow& row) {
    return m->next_row(row);
}

void XlsxReader::set_max_columns(int columns) {
    m->max_columns = std::clamp(columns, 0, kMaxColumns);
}

void XlsxReader::finish() {
    if (!m->finished)
        m->finish();
}

QString xlsx_number_text(double value) {
    // Integers are exact in a double up to 2^53; below 1e15 they print whole.
    if (std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

int xlsx_column_index(QStringView reference) {
    qsizetype i = 0;
    int column = 0;
    while (i < reference.size() && i < 4) {
        const QChar c = reference[i].toUpper();
        if (c < u'A' || c > u'Z')
            break;
        column = column * 26 + (c.unicode() - u'A' + 1);
        ++i;
    }
    if (i == 0 || i == reference.size() || column > kMaxColumns)
        return -1;
    for (qsizetype j = i; j < reference.size(); ++j)
        if (!reference[j].isDigit())
            return -1;
    return column - 1;
}

} // namespace utils
