// First worksheet of an Office Open XML workbook (.xlsx) through libzip and pugixml:
// shared and inline strings, numbers, booleans, errors, and dates recognised by the
// number format of the cell's style.
#include <zip.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/gbk.h"
#include "report/number_format.h"
#include "report/spreadsheet.h"
#include "report/workbook_sheet.h"
#include "report/xlsx_parts.h"
#include "report/xml_stream.h"

namespace workbook {

namespace {

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ZipCloser>;

// Zero-based column and row of a reference like "AB12"; false when it is not one.
bool parseReference(const char* ref, unsigned& row, unsigned& column) {
    unsigned long c = 0, r = 0;
    const char* p = ref;
    for (; std::isalpha(static_cast<unsigned char>(*p)); ++p) {
        c = c * 26 +
            static_cast<unsigned long>(std::toupper(static_cast<unsigned char>(*p)) - 'A' + 1);
        if (c > 16384) return false;
    }
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        r = r * 10 + static_cast<unsigned long>(*p - '0');
        if (r > 1048576) return false;
    }
    if (*p || c == 0 || r == 0) return false;
    column = static_cast<unsigned>(c - 1);
    row = static_cast<unsigned>(r - 1);
    return true;
}

std::string isoDateText(std::string text) {
    if (text.size() == 10) return text + "T00:00:00.000";
    if (text.size() == 19) return text + ".000";
    return text;
}

std::string localOf(const std::string& name) {
    const size_t colon = name.rfind(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

// What a cell element held, as it is read.
struct CellText {
    unsigned column = 0;
    std::string type, style, v, inlineText;
    bool hasV = false, hasF = false;
};

// Puts one cell's value into `sheet`, as the spreadsheet application renders it.
void setCell(Sheet& sheet, unsigned row, const CellText& c, const SheetParts& parts,
             const std::string& path) {
    const std::string& type = c.type;
    const std::string& v = c.v;
    // A formula saved without its value would read as an empty cell.
    if (c.hasF && !c.hasV && type != "inlineStr")
        throw WorkbookError(cellPlace(row, c.column) +
                            "的公式结果无法读取，不能导入（请在表格程序中重新计算并保存）。");
    if (type == "s") {
        if (v.empty()) return;
        const unsigned long index = std::strtoul(v.c_str(), nullptr, 10);
        if (index >= parts.strings.size()) throw damaged(path);
        sheet.set(row, c.column, CellKind::String, parts.strings[index]);
    } else if (type == "inlineStr") {
        sheet.set(row, c.column, CellKind::String, c.inlineText);
    } else if (type == "str") {
        sheet.set(row, c.column, CellKind::String, v);
    } else if (type == "b") {
        if (!v.empty())
            sheet.set(row, c.column, CellKind::Boolean, v == "1" || v == "true" ? "1" : "0");
    } else if (type == "e") {
        if (!v.empty()) sheet.set(row, c.column, CellKind::Error, v);
    } else if (type == "d") {
        if (!v.empty()) sheet.set(row, c.column, CellKind::DateTime, isoDateText(v));
    } else if (!v.empty()) {
        char* end = nullptr;
        const double number = std::strtod(v.c_str(), &end);
        if (end == v.c_str()) throw damaged(path);
        const size_t style = static_cast<size_t>(std::atol(c.style.c_str()));
        if (style < parts.dates.size() && parts.dates[style])
            sheet.set(row, c.column, CellKind::DateTime, serialDateText(number, parts.system1904));
        else
            sheet.set(row, c.column, CellKind::Number, numberText(number));
    }
}

// One pass through the worksheet part, element by element: the open elements, the row
// and the cell being read. Rows must come in ascending order, as every writer stores them.
class RowReader {
  public:
    RowReader(const SheetParts& parts, const std::string& path) : parts_(parts), path_(path) {}

    void start(const XmlStream& xml) {
        const std::string name = localOf(xml.name());
        const std::string parent = open_.empty() ? std::string() : open_.back();
        open_.push_back(name);
        if (name == "row" && parent == "sheetData") {
            startRow(xml);
        } else if (name == "c" && inRow_ && parent == "row") {
            startCell(xml);
        } else if (parent == "c" && name == "v") {
            cell_.hasV = true;
        } else if (parent == "c" && name == "f") {
            cell_.hasF = true;
        }
    }

    // Text of a cell's value, or of an inline string (plain or in runs).
    void text(const std::string& text) {
        const size_t depth = open_.size();
        if (depth >= 2 && open_[depth - 1] == "v" && open_[depth - 2] == "c") {
            cell_.v += text;
        } else if (depth >= 3 && open_[depth - 1] == "t" &&
                   (open_[depth - 2] == "is" ||
                    (open_[depth - 2] == "r" && open_[depth - 3] == "is"))) {
            cell_.inlineText += text;
        }
    }

    // The end of an element: a cell's value is set; at a row's end, `onRow` gets its cells.
    template <class OnRow>
    void end(OnRow& onRow) {
        const std::string name = open_.empty() ? std::string() : open_.back();
        if (!open_.empty()) open_.pop_back();
        const std::string parent = open_.empty() ? std::string() : open_.back();
        if (name == "c" && inRow_ && parent == "row") {
            setCell(sheet_, row_, cell_, parts_, path_);
        } else if (name == "row" && parent == "sheetData") {
            auto found = sheet_.rows.find(row_);
            if (found != sheet_.rows.end()) onRow(row_, found->second);
            sheet_.rows.clear();
            lastRow_ = row_;
            inRow_ = false;
        }
    }

  private:
    // A row without a reference follows the one before.
    void startRow(const XmlStream& xml) {
        row_ = nextRow_;
        if (const std::string r = xml.attribute("r"); !r.empty()) {
            const long n = std::atol(r.c_str());
            if (n < 1 || n > 1048576) throw damaged(path_);
            row_ = static_cast<unsigned>(n - 1);
        }
        if (static_cast<long long>(row_) <= lastRow_) throw damaged(path_);
        nextRow_ = row_ + 1;
        nextColumn_ = 0;
        inRow_ = true;
    }

    // A cell without a reference follows the one before in its row.
    void startCell(const XmlStream& xml) {
        cell_ = CellText();
        cell_.column = nextColumn_;
        if (const std::string ref = xml.attribute("r"); !ref.empty()) {
            unsigned refRow = 0;
            if (!parseReference(ref.c_str(), refRow, cell_.column)) throw damaged(path_);
        }
        nextColumn_ = cell_.column + 1;
        cell_.type = xml.attribute("t");
        cell_.style = xml.attribute("s");
    }

    const SheetParts& parts_;
    const std::string& path_;
    Sheet sheet_;                    // the current row, and the bounds of the whole sheet
    std::vector<std::string> open_;  // local names of the open elements
    unsigned nextRow_ = 0, row_ = 0, nextColumn_ = 0;
    long long lastRow_ = -1;
    CellText cell_;
    bool inRow_ = false;
};

// Goes through the worksheet part event by event; `onRow` gets each row's cells in a sheet
// that holds that row only.
template <class OnRow>
void forEachRow(zip_t* archive, const SheetParts& parts, const std::string& path, OnRow onRow) {
    zip_file_t* file = zip_fopen(archive, parts.part.c_str(), 0);
    if (!file) throw damaged(path);
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> closer(file, zip_fclose);
    XmlStream xml([file](char* buffer, size_t n) {
        const zip_int64_t got = zip_fread(file, buffer, n);
        return got > 0 ? static_cast<size_t>(got) : size_t(0);
    });
    RowReader reader(parts, path);
    for (auto event = xml.next(); event != XmlStream::Event::Done; event = xml.next()) {
        if (event == XmlStream::Event::Start)
            reader.start(xml);
        else if (event == XmlStream::Event::Text)
            reader.text(xml.text());
        else
            reader.end(onRow);
    }
    if (xml.failed()) throw damaged(path);
}

}  // namespace

void convertXlsxToXml(const std::string& path, const std::string& xmlPath) {
    int error = 0;
    Archive archive(zip_open(path.c_str(), ZIP_RDONLY, &error));
    if (!archive) throw damaged(path);
    const SheetParts parts = sheetParts(archive.get(), path);
    // Read twice: first for the size of the table, which the file states before its rows;
    // then each row is written as it is read. The sheet is never held whole.
    unsigned columns = 0, rowCount = 0;
    forEachRow(archive.get(), parts, path,
               [&](unsigned row, const std::map<unsigned, Cell>& cells) {
                   if (cells.empty()) return;
                   rowCount = row + 1;
                   columns = std::max(columns, cells.rbegin()->first + 1);
               });
    XmlSpreadsheetWriter writer(xmlPath, parts.name, columns, rowCount);
    forEachRow(
        archive.get(), parts, path,
        [&](unsigned row, const std::map<unsigned, Cell>& cells) { writer.row(row, cells); });
    writer.finish();
}

}  // namespace workbook
