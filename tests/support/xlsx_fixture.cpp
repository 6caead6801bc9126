/*
 * Produces spreadsheet files for tests along two routes. write_xlsx walks a grid of cells and
 * turns each into calls on libxlsxwriter, loaded at run time through one shared Writer; closing
 * the workbook is what completes the file. write_zip builds an archive byte by byte, and
 * hand_written_xlsx supplies parts to feed it when a test needs XML of its own choosing. Library
 * errors and failed writes surface as std::runtime_error.
 */
#include "support/xlsx_fixture.h"

#include "support/crc32.h"

#include <xlsxwriter.h>

#include <QFile>

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace fixture {

Cell Cell::boolean(bool value) {
    Cell c;
    c.kind = Kind::Boolean;
    // The flag travels in number as 1 or 0; write_cell recovers it by comparing with zero.
    c.number = value ? 1 : 0;
    return c;
}

Cell Cell::formula(const QString& formula, double result) {
    Cell c;
    c.kind = Kind::Formula;
    c.text = formula;
    c.number = result;
    return c;
}

Cell Cell::formula_text(const QString& formula, const QString& result) {
    Cell c;
    c.kind = Kind::FormulaText;
    c.text = formula;
    // number cannot hold a text result, so it goes into runs as the single entry that write_cell
    // reads back.
    c.runs = {result};
    return c;
}

Cell Cell::rich(const QStringList& runs) {
    Cell c;
    c.kind = Kind::Rich;
    c.runs = runs;
    return c;
}

namespace {

// libxlsxwriter and QuaZip each export minizip's functions (zipOpen3...):
// linked into one program, one of them ends up calling the other's copy
// and crashes. Loaded into a link-map namespace of its own, libxlsxwriter
// binds to its own minizip and our QuaZip stays untouched.
struct Writer {
    // Must stay declared above the function pointers: members are initialised in declaration
    // order, and each pointer's initialiser looks its name up through this handle.
    void* handle = nullptr;
    // Only the type of each function is taken from the header: naming the
    // function itself would link against libxlsxwriter in this namespace.
    template <typename F> F get(const char* name) {
        // Searching through the handle finds the copy in the private namespace, not one already
        // linked into the program.
        void* symbol = dlsym(handle, name);
        if (!symbol)
            throw std::runtime_error(std::string("libxlsxwriter lacks ") + name);
        return reinterpret_cast<F>(symbol);
    }
// LXW_FN(workbook_close) declares a pointer member called workbook_close and fills it with
// get("workbook_close"). decltype does not evaluate its operand, so the header's declaration is
// used without a link-time reference.
#define LXW_FN(name) decltype(&::name) name = get<decltype(&::name)>(#name)
    // RTLD_NOW resolves every symbol during loading, so an unresolved one makes the load fail
    // instead of stopping a later call midway.
    Writer()
        : handle(dlmopen(LM_ID_NEWLM, "libxlsxwriter.so.4", RTLD_NOW | RTLD_LOCAL)) {
        if (!handle)
            throw std::runtime_error(std::string("libxlsxwriter cannot be loaded: ") + dlerror());
    }
    LXW_FN(workbook_new_opt);
    LXW_FN(workbook_add_worksheet);
    LXW_FN(workbook_add_format);
    LXW_FN(workbook_close);
    LXW_FN(format_set_bold);
    LXW_FN(worksheet_write_string);
    LXW_FN(worksheet_write_number);
    LXW_FN(worksheet_write_boolean);
    LXW_FN(worksheet_write_formula_num);
    LXW_FN(worksheet_write_formula_str);
    LXW_FN(worksheet_write_rich_string);
    LXW_FN(worksheet_activate);
    LXW_FN(lxw_strerror);
#undef LXW_FN
};

// Loaded once for the whole run: a namespace cannot be unloaded cleanly.
Writer& lxw() {
    static Writer writer;
    return writer;
}

// Turns the library's return code into an exception carrying its own message, so no caller has to
// test codes.
void check(lxw_error rc) {
    if (rc != LXW_NO_ERROR)
        throw std::runtime_error(lxw().lxw_strerror(rc));
}

void write_cell(lxw_workbook* workbook, lxw_worksheet* ws, lxw_row_t r, lxw_col_t c, const Cell& cell) {
    // Holds the UTF-8 bytes until the function returns, which keeps the pointers passed below
    // valid during the library calls.
    const QByteArray text = cell.text.toUtf8();
    switch (cell.kind) {
    case Cell::Kind::None:
        return;
    case Cell::Kind::Text:
        check(lxw().worksheet_write_string(ws, r, c, text.constData(), nullptr));
        return;
    case Cell::Kind::Number:
        check(lxw().worksheet_write_number(ws, r, c, cell.number, nullptr));
        return;
    case Cell::Kind::Boolean:
        check(lxw().worksheet_write_boolean(ws, r, c, cell.number != 0, nullptr));
        return;
    case Cell::Kind::Formula:
        // The result is stored beside the formula, so a reader finds a value without calculating
        // anything.
        check(lxw().worksheet_write_formula_num(ws, r, c, text.constData(), nullptr, cell.number));
        return;
    case Cell::Kind::FormulaText:
        // The temporary UTF-8 array lives until the end of this full expression, hence past the
        // library call that reads it.
        check(lxw().worksheet_write_formula_str(ws, r, c, text.constData(), nullptr,
                                                cell.runs.value(0).toUtf8().constData()));
        return;
    case Cell::Kind::Rich: {
        lxw_format* bold = lxw().workbook_add_format(workbook);
        lxw().format_set_bold(bold);
        std::vector<QByteArray> texts;
        std::vector<lxw_rich_string_tuple> tuples;
        // tuples points into texts and list points into tuples, so each vector is filled
        // completely before addresses are taken from it. Growing tuples later could move its
        // elements and leave list dangling.
        for (const QString& run : cell.runs)
            texts.push_back(run.toUtf8());
        // Odd positions get the bold format: runs a, b, c come out plain, bold, plain.
        for (std::size_t i = 0; i < texts.size(); ++i)
            tuples.push_back({i % 2 ? bold : nullptr, texts[i].data()});
        std::vector<lxw_rich_string_tuple*> list;
        for (auto& t : tuples)
            list.push_back(&t);
        // The library takes no count; it reads the list until this null pointer.
        list.push_back(nullptr);
        check(lxw().worksheet_write_rich_string(ws, r, c, list.data(), nullptr));
        return;
    }
    }
}

} // namespace

void write_xlsx(const QString& path, const std::vector<Sheet>& sheets, Options options) {
    lxw_workbook_options lxw_options{};
    // Constant-memory mode is chosen for how it stores strings, but it also restricts the order in
    // which cells may be written.
    lxw_options.constant_memory = options.inline_strings ? LXW_TRUE : LXW_FALSE;
    const QByteArray file = path.toUtf8();
    lxw_workbook* workbook = lxw().workbook_new_opt(file.constData(), &lxw_options);
    if (!workbook)
        throw std::runtime_error("workbook_new_opt failed");
    try {
        std::vector<lxw_worksheet*> worksheets;
        for (const Sheet& sheet : sheets) {
            const QByteArray name = sheet.name.toUtf8();
            // A null name lets the library pick its default sheet name.
            lxw_worksheet* ws =
                lxw().workbook_add_worksheet(workbook, sheet.name.isEmpty() ? nullptr : name.constData());
            // Rows go in rising order because constant-memory mode flushes a row once a later one
            // begins and cannot return to it.
            for (std::size_t r = 0; r < sheet.rows.size(); ++r)
                for (std::size_t c = 0; c < sheet.rows[r].size(); ++c)
                    write_cell(workbook, ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                               sheet.rows[r][c]);
            worksheets.push_back(ws);
        }
        // Zero keeps the library's default, the first sheet. An index past the last one makes at()
        // throw: with two sheets, 2 is already too high.
        if (options.active_sheet > 0)
            lxw().worksheet_activate(worksheets.at(static_cast<std::size_t>(options.active_sheet)));
    } catch (...) {
        // Closing also frees the workbook, so it is needed on failure too. Its return code is
        // ignored to let the first error reach the caller.
        lxw().workbook_close(workbook);
        throw;
    }
    // Kept outside the try block: the close frees the workbook even when it reports an error, and
    // the handler would close it a second time.
    check(lxw().workbook_close(workbook));
}

void write_xlsx(const QString& path, const Rows& rows) {
    write_xlsx(path, {Sheet{QString(), rows}});
}

namespace {

// Low byte first, as the zip format requires; bits above the sixteenth are dropped.
void put16(QByteArray& out, quint32 v) {
    out.append(static_cast<char>(v & 0xff)).append(static_cast<char>((v >> 8) & 0xff));
}
void put32(QByteArray& out, quint32 v) {
    // Low half first, so 0x04034b50 is appended as the bytes 50 4B 03 04.
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

} // namespace

void write_zip(const QString& path, const std::vector<ZipEntry>& entries) {
    QByteArray out;
    QByteArray directory;
    for (const ZipEntry& e : entries) {
        const QByteArray name = e.name.toUtf8();
        const quint32 crc = crc32(e.content);
        const auto size = static_cast<quint32>(e.content.size());
        // Taken before the local header is appended, since the directory must point at its first
        // byte. A header is 30 bytes, so after a first entry with a 1-byte name and 5 bytes of
        // content the next offset is 36.
        const auto offset = static_cast<quint32>(out.size());
        // Local header: version 2.0, no flags, stored, no time.
        put32(out, 0x04034b50);
        for (quint32 v : {20u, 0u, 0u, 0u, 0u})
            put16(out, v);
        // Stored data has the same compressed and uncompressed size, hence size twice.
        for (quint32 v : {crc, size, size})
            put32(out, v);
        put16(out, static_cast<quint32>(name.size()));
        put16(out, 0);
        out.append(name).append(e.content);

        // The directory record repeats the local header's checksum, sizes and name; readers locate
        // entries through it. It grows in its own buffer because it has to follow the last entry.
        put32(directory, 0x02014b50);
        for (quint32 v : {20u, 20u, 0u, 0u, 0u, 0u})
            put16(directory, v);
        for (quint32 v : {crc, size, size})
            put32(directory, v);
        put16(directory, static_cast<quint32>(name.size()));
        for (quint32 v : {0u, 0u, 0u, 0u})
            put16(directory, v);
        put32(directory, 0);
        put32(directory, offset);
        directory.append(name);
    }
    // Read before the directory is appended, while the size of out still equals the directory's
    // start.
    const auto directory_offset = static_cast<quint32>(out.size());
    out.append(directory);
    put32(out, 0x06054b50);
    for (quint32 v : {0u, 0u, static_cast<quint32>(entries.size()), static_cast<quint32>(entries.size())})
        put16(out, v);
    put32(out, static_cast<quint32>(directory.size()));
    put32(out, directory_offset);
    put16(out, 0);

    QFile file(path);
    // A short write counts as a failure, just like a file that cannot be opened.
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size())
        throw std::runtime_error("the zip cannot be written");
}

// The arguments are spliced in as raw bytes, so they must already be escaped XML using the x:
// prefix. A sheet reaches the worksheet part only through rel:id="rId1", the id fixed in the
// relationships.
std::vector<ZipEntry> hand_written_xlsx(const QByteArray& sheet_data, const QByteArray& strings,
                                        const QByteArray& sheets) {
    const QByteArray main = "http://purl.oclc.org/ooxml/spreadsheetml/main";
    return {
        {"xl/workbook.xml", R"(<?xml version="1.0" encoding="UTF-8"?><x:workbook xmlns:x=")" + main +
                                R"(" xmlns:rel="http://purl.oclc.org/ooxml/officeDocument/relationships">)"
                                R"(<x:bookViews><x:workbookView activeTab="7"/></x:bookViews><x:sheets>)" +
                                sheets + "</x:sheets></x:workbook>"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://purl.oclc.org/ooxml/officeDocument/relationships/worksheet")"
         R"( Target="/xl/worksheets/feuille.xml"/>)"
         R"(<Relationship Id="rId2" Type="http://purl.oclc.org/ooxml/officeDocument/relationships/sharedStrings")"
         R"( Target="chaines.xml"/></Relationships>)"},
        {"xl/chaines.xml", "<x:sst xmlns:x=\"" + main + "\">" + strings + "</x:sst>"},
        {"xl/worksheets/feuille.xml",
         "<x:worksheet xmlns:x=\"" + main + "\"><x:sheetData>" + sheet_data + "</x:sheetData></x:worksheet>"},
    };
}

} // namespace fixture
