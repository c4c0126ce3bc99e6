// Conversion of a workbook into XML Spreadsheet 2003 ("1.xml") and the reading of its
// first worksheet into rows of texts.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <pugixml.hpp>

#include "db/gbk.h"
#include "report/spreadsheet.h"
#include "report/workbook_sheet.h"
#include "report/xml_stream.h"

namespace workbook {

// Only the first 512 bytes are looked at, and the kind chosen here is checked only by the reader
// it selects. Any ZIP archive is taken as .xlsx, and any text starting with '<' as XML
// Spreadsheet.
FileKind detectFileKind(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw WorkbookError("无法打开导入文件：" + utf8ToGbk(path));
    char head[512] = {};
    in.read(head, sizeof head);
    // A short file gives n below 512, and each test checks n before comparing.
    const size_t n = static_cast<size_t>(in.gcount());
    static const unsigned char ole2[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // The eight-byte signature of the compound container that binary workbooks are stored in.
    if (n >= 8 && std::memcmp(head, ole2, 8) == 0) return FileKind::Xls;
    // The local-file header that opens a ZIP archive, which is what .xlsx files are.
    if (n >= 4 && std::memcmp(head, "PK\x03\x04", 4) == 0) return FileKind::Xlsx;
    size_t at = 0;
    // A UTF-8 byte-order mark and leading white space are skipped before the first '<' is looked
    // for.
    if (n >= 3 && std::memcmp(head, "\xEF\xBB\xBF", 3) == 0) at = 3;
    while (at < n && (head[at] == ' ' || head[at] == '\t' || head[at] == '\r' || head[at] == '\n'))
        ++at;
    if (at < n && head[at] == '<') return FileKind::XmlSpreadsheet;
    return FileKind::Other;
}

std::string numberText(double value) {
    // -0 compares equal to zero, so it gives "0" here instead of the "-0" that %g would print.
    if (value == 0) return "0";  // also -0
    char buffer[40];
    // %.15g keeps at most 15 significant digits and drops trailing zeros: 0.1 + 0.2 gives "0.3",
    // and 1e20 gives "1e+20", which becomes "1E+20" below.
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    std::string text = buffer;
    // The application writes exponents as "1E+20" / "1E-07".
    for (char& c : text)
        if (c == 'e') c = 'E';
    return text;
}

namespace {

// Civil date of a day count from 1970-01-01 (proleptic Gregorian).
void civilFromDays(long long z, int& y, unsigned& m, unsigned& d) {
    // Shifts the count so that days run from 0000-03-01; with March first, the leap day closes
    // each year. Each era is 400 years of 146097 days, and for negative counts the era is rounded
    // toward minus infinity.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Year within the era, from the day of the era corrected for the leap days of the 4-, 100- and
    // 400-year cycles.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months are counted from March, so mp 0 is March and mp 11 is February; the 153-day blocks of
    // five months give day and month without a table.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the next calendar year, because the year was counted from
    // March.
    y = static_cast<int>(yy + (m <= 2));
}

}  // namespace

std::string serialDateText(double serial, bool system1904) {
    // !(serial >= 0) also rejects NaN; values outside the range are written as plain numbers
    // instead of dates.
    if (!(serial >= 0) || serial > 2958466) return numberText(serial);  // out of the date range
    // The value is rounded to whole milliseconds before it is split, so a time a hair below
    // midnight carries into the next day. For example, 45000.5 gives day 45000 and 43200000 ms,
    // which is 12:00:00.000.
    long long ms = std::llround(serial * 86400000.0);
    long long day = ms / 86400000;
    long long inDay = ms % 86400000;
    char buffer[40];
    int y;
    unsigned m, d;
    if (system1904) {
        civilFromDays(day - 24107, y, m, d);  // day 0 is 1904-01-01
    } else if (day == 60) {
        y = 1900, m = 2, d = 29;  // the application's own 29 February 1900
    } else {
        // Day 1 is 1900-01-01 up to the fictitious leap day, one day later after it.
        const long long fromEpoch = day < 60 ? day - 25568 : day - 25569;
        civilFromDays(fromEpoch, y, m, d);
    }
    // The hours stay below 24, because inDay is always less than one day of milliseconds.
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%03lld", y, m, d,
                  inDay / 3600000, inDay / 60000 % 60, inDay / 1000 % 60, inDay % 1000);
    return buffer;
}

namespace {

// Text with the characters XML reserves escaped (also the quote, for attribute values).
void appendEscaped(std::string& out, const std::string& text) {
    // Apostrophes pass through unchanged, which works because every attribute written here is in
    // double quotes; the bytes of multi-byte UTF-8 characters are copied as they are.
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
}

}  // namespace

// The stream is opened here, but a failure to open shows only in finish, because writes to a
// failed stream do nothing; the header waits in text_ until the first flush.
XmlSpreadsheetWriter::XmlSpreadsheetWriter(const std::string& xmlPath, const std::string& sheetName,
                                           unsigned columns, unsigned rowCount)
    : path_(xmlPath), out_(xmlPath, std::ios::binary | std::ios::trunc), columns_(columns) {
    text_ =
        "<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
        "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
        "xmlns:x=\"urn:schemas-microsoft-com:office:excel\" "
        "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "xmlns:html=\"http://www.w3.org/TR/REC-html40\">\n <Worksheet ss:Name=\"";
    // The name goes into an attribute, so it is escaped; an empty name becomes "Sheet1".
    appendEscaped(text_, sheetName.empty() ? "Sheet1" : sheetName);
    // The counts state the table's size before its rows, which is why convertXlsxToXml reads the
    // sheet once before the writer is built.
    text_ += "\">\n  <Table ss:ExpandedColumnCount=\"" + std::to_string(columns) +
             "\" ss:ExpandedRowCount=\"" + std::to_string(rowCount) +
             "\" x:FullColumns=\"1\" x:FullRows=\"1\">\n";
}

void XmlSpreadsheetWriter::row(unsigned index, const std::map<unsigned, Cell>& cells) {
    // A row with any value is written whole, its empty cells as cells without data, as the
    // application writes the formatted cells of a template: a line whose project or remark
    // is left empty is then read, not dropped. Rows without any value are left out.
    static const char* const kTypes[] = {"String", "Number", "DateTime", "Boolean", "Error"};
    if (cells.empty()) return;
    text_ += "   <Row";
    // nextRow_ starts at 0, so a first row at index 0 carries no index. A first row at index 3 is
    // written with ss:Index="4", and each gap left by empty rows is marked the same way.
    if (index != nextRow_) text_ += " ss:Index=\"" + std::to_string(index + 1) + "\"";
    text_ += ">";
    nextRow_ = static_cast<long long>(index) + 1;
    // Cells past columns_ are never written, so columns_ must cover the highest column of every
    // row.
    for (unsigned column = 0; column < columns_; ++column) {
        auto found = cells.find(column);
        if (found == cells.end()) {
            text_ += "<Cell />";
            continue;
        }
        text_ += "<Cell><Data ss:Type=\"";
        text_ += kTypes[static_cast<int>(found->second.kind)];
        text_ += "\">";
        appendEscaped(text_, found->second.text);
        text_ += "</Data></Cell>";
    }
    text_ += "</Row>\n";
    // The text is flushed once it passes 64 KiB, so the buffer holds about that much plus one row.
    if (text_.size() > (1 << 16)) write();
}

void XmlSpreadsheetWriter::write() {
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
}

void XmlSpreadsheetWriter::finish() {
    // close flushes the stream, so the single check after it catches a failed open, a failed write
    // and a failed final flush alike.
    text_ += "  </Table>\n </Worksheet>\n</Workbook>\n";
    write();
    out_.close();
    if (!out_) throw WorkbookError("无法写入表格文件：" + utf8ToGbk(path_));
}

void writeXmlSpreadsheet(const Sheet& sheet, const std::string& xmlPath) {
    // Because the map is ordered, the last non-empty row sets rowCount and the last key of each
    // row sets its width: rows {0:{0,2}, 4:{1}} give 5 rows and 3 columns.
    unsigned columns = 0;
    unsigned rowCount = 0;
    for (const auto& [row, cells] : sheet.rows) {
        if (cells.empty()) continue;
        rowCount = row + 1;
        columns = std::max(columns, cells.rbegin()->first + 1);
    }
    XmlSpreadsheetWriter writer(xmlPath, sheet.name, columns, rowCount);
    // Empty rows are passed on too; row skips them.
    for (const auto& [row, cells] : sheet.rows) writer.row(row, cells);
    writer.finish();
}

}  // namespace workbook

namespace {

// A file that already is XML Spreadsheet is taken as it is, once it parses and holds a
// worksheet.
void copyXmlSpreadsheet(const std::string& path, const std::string& xmlPath) {
    // The whole file is parsed only to make sure it is a workbook before it is copied.
    pugi::xml_document doc;
    if (!doc.load_file(path.c_str()))
        throw WorkbookError("导入文件已损坏或不是表格文件：" + utf8ToGbk(path));
    pugi::xml_node root = doc.document_element();
    const std::string name = root.name();
    // Root names are compared as written, with no namespace lookup, so only the plain name and the
    // ss: prefix are accepted.
    if (name != "Workbook" && name != "ss:Workbook")
        throw WorkbookError("导入文件不是 Excel 工作簿（.xls、.xlsx）或 XML 表格：" +
                            utf8ToGbk(path));
    bool hasSheet = false;
    for (pugi::xml_node child : root.children()) {
        const std::string childName = child.name();
        if (childName == "Worksheet" || childName == "ss:Worksheet") hasSheet = true;
    }
    if (!hasSheet) throw WorkbookError("导入文件中没有工作表：" + utf8ToGbk(path));
    std::error_code error;
    // equivalent is false, with error set, when xmlPath does not exist yet, and the copy goes
    // ahead. When both paths name the same file, the copy is skipped, because copy_file would fail
    // on it.
    if (std::filesystem::equivalent(path, xmlPath, error)) return;
    if (!std::filesystem::copy_file(path, xmlPath,
                                    std::filesystem::copy_options::overwrite_existing, error))
        throw WorkbookError("无法写入表格文件：" + utf8ToGbk(xmlPath));
}

// Text of a node and all its descendants, as the DOM's text property gives it.
void appendText(const pugi::xml_node& node, std::string& out) {
    // Nested elements are entered, so text split across formatting elements inside Data is joined
    // in document order.
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            out += child.value();
        else if (child.type() == pugi::node_element)
            appendText(child, out);
    }
}

std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(blanks);
    // All-blank text gives an empty string; otherwise "  a b \n" gives "a b".
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

void convertWorkbookToXml(const std::string& workbookPath, const std::string& xmlPath) {
    using workbook::FileKind;
    // Each branch either leaves a file at xmlPath or throws; only Other falls out of the switch to
    // the error.
    switch (workbook::detectFileKind(workbookPath)) {
        case FileKind::Xls:
            workbook::writeXmlSpreadsheet(workbook::readXlsSheet(workbookPath), xmlPath);
            return;
        case FileKind::Xlsx:
            workbook::convertXlsxToXml(workbookPath, xmlPath);
            return;
        case FileKind::XmlSpreadsheet:
            copyXmlSpreadsheet(workbookPath, xmlPath);
            return;
        case FileKind::Other:
            break;
    }
    throw WorkbookError("导入文件不是 Excel 工作簿（.xls、.xlsx）或 XML 表格：" +
                        utf8ToGbk(workbookPath));
}

namespace {

// Rows of the first /Workbook/Worksheet/Table through its document tree: for files in an
// encoding other than UTF-8.
void rowsFromDocument(const std::string& xmlPath, const std::function<void(TextList&)>& onRow) {
    pugi::xml_document doc;
    if (!doc.load_file(xmlPath.c_str(), pugi::parse_default, pugi::encoding_auto))
        throw WorkbookError("无法读取表格文件：" + utf8ToGbk(xmlPath));
    // The path matches unprefixed element names only and takes the first Table found under a
    // Worksheet.
    pugi::xml_node table = doc.select_node("/Workbook/Worksheet/Table").node();
    if (!table) throw WorkbookError("表格文件中没有工作表数据：" + utf8ToGbk(xmlPath));
    // A missing or negative count gives 0.
    const size_t columns = static_cast<size_t>(
        std::max(0, std::atoi(table.attribute("ss:ExpandedColumnCount").value())));

    for (pugi::xml_node row : table.children()) {
        if (row.type() != pugi::node_element || std::strcmp(row.name(), "Row") != 0) continue;
        TextList texts;
        for (pugi::xml_node cell : row.children()) {
            if (cell.type() != pugi::node_element || std::strcmp(cell.name(), "Cell") != 0)
                continue;
            std::string text;
            if (pugi::xml_node data = cell.child("Data")) appendText(data, text);
            texts.push_back(utf8ToGbk(trimmed(text)));
        }
        // Rows whose number of Cell elements differs from the stated column count are dropped;
        // rows written by XmlSpreadsheetWriter always match, because it writes every column.
        if (texts.size() == columns) onRow(texts);
    }
}

// Whether the file is UTF-8 (no byte-order mark of another encoding, no other declared one).
bool isUtf8Xml(const std::string& xmlPath) {
    std::ifstream in(xmlPath, std::ios::binary);
    char head[200] = {};
    in.read(head, sizeof head);
    const std::string start(head, static_cast<size_t>(in.gcount()));
    // A NUL in either of the first two bytes marks UTF-16 or UTF-32 text that starts with an ASCII
    // character such as '<'.
    if (start.size() >= 2 && (start[0] == '\0' || start[1] == '\0')) return false;  // UTF-16/32
    // Without a declaration, XML text is UTF-8.
    if (start.compare(0, 5, "<?xml") != 0) return true;
    std::string declaration = start.substr(0, start.find("?>"));
    for (char& c : declaration) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t encoding = declaration.find("encoding");
    // A declaration such as encoding="GB2312" has no "utf-8" after the keyword, so the file goes
    // to the document reader, which detects the encoding.
    return encoding == std::string::npos ||
           declaration.find("utf-8", encoding) != std::string::npos;
}

// The same rows, read event by event: memory for the rows only, never for the whole file.
void rowsFromStream(const std::string& xmlPath, const std::function<void(TextList&)>& onRow) {
    using workbook::XmlStream;
    std::ifstream in(xmlPath, std::ios::binary);
    if (!in) throw WorkbookError("无法读取表格文件：" + utf8ToGbk(xmlPath));
    XmlStream xml([&in](char* buffer, size_t n) {
        in.read(buffer, static_cast<std::streamsize>(n));
        return static_cast<size_t>(in.gcount());
    });
    // These are the depths of the elements of interest. A start raises depth before comparing and
    // an end compares before lowering it, so both see the level of the element itself.
    enum Level { kBook = 1, kSheet, kTable, kRow, kCell, kData };
    int depth = 0;
    bool inSheet = false, inTable = false, inRow = false, inCell = false, inData = false;
    bool found = false, hasData = false;
    size_t columns = 0;
    TextList texts;
    std::string text;
    for (auto event = xml.next(); event != XmlStream::Event::Done; event = xml.next()) {
        const std::string& name = xml.name();
        if (event == XmlStream::Event::Start) {
            ++depth;
            // A root other than Workbook stops the read with found still false, so the call ends
            // in the error for missing sheet data.
            if (depth == kBook && name != "Workbook") break;
            if (depth == kSheet) inSheet = name == "Worksheet";
            if (depth == kTable && inSheet && name == "Table") {
                inTable = found = true;
                columns = static_cast<size_t>(
                    std::max(0, std::atoi(xml.attribute("ss:ExpandedColumnCount").c_str())));
            }
            if (depth == kRow && inTable && name == "Row") {
                inRow = true;
                texts.clear();
            }
            if (depth == kCell && inRow && name == "Cell") {
                inCell = true;
                hasData = false;
                text.clear();
            }
            // Only the first Data of a cell is read; elements nested inside it keep inData true,
            // so their text is kept.
            if (depth == kData && inCell && !hasData && name == "Data") inData = hasData = true;
        } else if (event == XmlStream::Event::Text) {
            if (inData) text += xml.text();
        } else {
            if (depth == kData) inData = false;
            if (depth == kCell && inCell) {
                texts.push_back(utf8ToGbk(trimmed(text)));
                inCell = false;
            }
            if (depth == kRow && inRow) {
                // As in rowsFromDocument, rows with a different number of cells are dropped.
                if (texts.size() == columns) onRow(texts);
                texts.clear();
                inRow = false;
            }
            // Stopping at the end of the first table matches rowsFromDocument, which reads only
            // one Table.
            if (depth == kTable && inTable) break;  // the first table is read
            --depth;
        }
    }
    if (xml.failed()) throw WorkbookError("无法读取表格文件：" + utf8ToGbk(xmlPath));
    if (!found) throw WorkbookError("表格文件中没有工作表数据：" + utf8ToGbk(xmlPath));
}

}  // namespace

std::string workbookToXml(const std::string& path, const std::string& folder) {
    // Every call writes the same file name in folder, replacing the previous conversion.
    const std::string xmlPath = folder + "/1.xml";
    // The path arrives in GBK and is turned into UTF-8 for the file functions; error messages turn
    // it back.
    convertWorkbookToXml(gbkToUtf8(path), xmlPath);
    return xmlPath;
}

void forEachSpreadsheetRow(const std::string& xmlPath,
                           const std::function<void(TextList&)>& onRow) {
    // UTF-8 files go through the streaming reader. Other files need the document reader's encoding
    // detection and are held in memory whole.
    if (isUtf8Xml(xmlPath))
        rowsFromStream(xmlPath, onRow);
    else
        rowsFromDocument(xmlPath, onRow);
}

ResultTable readWorkbookRows(const std::string& path, const std::string& folder) {
    ResultTable rows;
    forEachSpreadsheetRow(workbookToXml(path, folder),
                          [&rows](TextList& row) { rows.push_back(std::move(row)); });
    return rows;
}

std::string workbookFieldList(const std::string& path, const std::string& folder) {
    // An empty path or a workbook without rows gives an empty list; otherwise the first row read
    // is joined with "|", so cells A, B and C give "A|B|C".
    if (path.empty()) return std::string();
    const ResultTable rows = readWorkbookRows(path, folder);
    if (rows.empty()) return std::string();
    std::string list;
    for (size_t i = 0; i < rows[0].size(); ++i) {
        if (i) list += "|";
        list += rows[0][i];
    }
    return list;
}
