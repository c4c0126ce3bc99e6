// First worksheet of an Office Open XML workbook (.xlsx) through libzip and pugixml:
// shared and inline strings, numbers, booleans, errors, and dates recognised by the
// number format of the cell's style.
#include <zip.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "db/gbk.h"
#include "report/number_format.h"
#include "report/spreadsheet.h"
#include "report/workbook_sheet.h"
#include "report/xml_stream.h"

namespace workbook {

namespace {

// A part larger than this is refused rather than inflated (a zip bomb).
constexpr zip_uint64_t kMaxPartSize = 512ull * 1024 * 1024;

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ZipCloser>;

WorkbookError damaged(const std::string& path) {
    return WorkbookError("导入文件已损坏，无法读取：" + utf8ToGbk(path));
}

// Parses a part of the archive; false when the archive has no such part. The part is
// inflated straight into the buffer that the document parses in place and then owns.
bool loadPart(zip_t* archive, const std::string& name, pugi::xml_document& doc,
              const std::string& path) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive, name.c_str(), 0, &stat) != 0) return false;
    if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > kMaxPartSize) throw damaged(path);
    zip_file_t* file = zip_fopen(archive, name.c_str(), 0);
    if (!file) throw damaged(path);
    const size_t size = static_cast<size_t>(stat.size);
    char* buffer = static_cast<char*>(pugi::get_memory_allocation_function()(size + 1));
    if (!buffer) {
        zip_fclose(file);
        throw std::bad_alloc();
    }
    const zip_int64_t got = size ? zip_fread(file, buffer, size) : 0;
    zip_fclose(file);
    if (got < 0 || static_cast<size_t>(got) != size) {
        pugi::get_memory_deallocation_function()(buffer);
        throw damaged(path);
    }
    if (!doc.load_buffer_inplace_own(buffer, size)) throw damaged(path);
    return true;
}

// Name without its namespace prefix.
const char* localName(const pugi::xml_node& node) {
    const char* name = node.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

pugi::xml_node child(const pugi::xml_node& node, const char* local) {
    for (pugi::xml_node c : node.children())
        if (c.type() == pugi::node_element && std::strcmp(localName(c), local) == 0) return c;
    return pugi::xml_node();
}

// Attribute by local name ("r:id" is found as "id" when `prefixed`).
const char* attribute(const pugi::xml_node& node, const char* local, bool prefixed = false) {
    for (pugi::xml_attribute a : node.attributes()) {
        const char* name = a.name();
        const char* colon = std::strrchr(name, ':');
        if (prefixed != (colon != nullptr)) continue;
        if (std::strcmp(colon ? colon + 1 : name, local) == 0) return a.value();
    }
    return "";
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Folder part of a part name, with its trailing "/".
std::string folderOf(const std::string& part) {
    const size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// Target of a relationship, resolved against the folder of the part that owns it.
std::string resolve(const std::string& base, std::string target) {
    if (!target.empty() && target[0] == '/') return target.substr(1);
    std::string folder = folderOf(base);
    while (target.compare(0, 3, "../") == 0) {
        target.erase(0, 3);
        if (!folder.empty()) folder = folderOf(folder.substr(0, folder.size() - 1));
    }
    return folder + target;
}

struct Relationship {
    std::string id, type, target;
};

std::vector<Relationship> relationships(zip_t* archive, const std::string& part,
                                        const std::string& path) {
    const std::string folder = folderOf(part);
    const std::string relsName = folder + "_rels/" + part.substr(folder.size()) + ".rels";
    std::vector<Relationship> list;
    pugi::xml_document doc;
    if (!loadPart(archive, relsName, doc, path)) return list;
    for (pugi::xml_node r : doc.document_element().children()) {
        if (r.type() != pugi::node_element || std::strcmp(localName(r), "Relationship") != 0)
            continue;
        list.push_back(
            {attribute(r, "Id"), attribute(r, "Type"), resolve(part, attribute(r, "Target"))});
    }
    return list;
}

std::string targetOfType(const std::vector<Relationship>& list, const std::string& typeTail,
                         const std::string& fallback) {
    for (const Relationship& r : list)
        if (endsWith(r.type, typeTail)) return r.target;
    return fallback;
}

// Text of the <t> elements of a string item, leaving out phonetic runs.
std::string itemText(const pugi::xml_node& item) {
    std::string text;
    for (pugi::xml_node c : item.children()) {
        if (c.type() != pugi::node_element) continue;
        if (std::strcmp(localName(c), "t") == 0)
            text += c.text().get();
        else if (std::strcmp(localName(c), "r") == 0)
            if (pugi::xml_node t = child(c, "t")) text += t.text().get();
    }
    return text;
}

// For every cell style (cellXfs index): whether its number format is a date.
std::vector<bool> dateStyles(zip_t* archive, const std::string& part, const std::string& path) {
    std::vector<bool> styles;
    pugi::xml_document doc;
    if (!loadPart(archive, part, doc, path)) return styles;
    pugi::xml_node root = doc.document_element();
    std::vector<std::pair<int, bool>> custom;
    for (pugi::xml_node f : child(root, "numFmts").children())
        if (f.type() == pugi::node_element)
            custom.emplace_back(std::atoi(attribute(f, "numFmtId")),
                                isDateFormatCode(attribute(f, "formatCode")));
    for (pugi::xml_node xf : child(root, "cellXfs").children()) {
        if (xf.type() != pugi::node_element) continue;
        const int id = std::atoi(attribute(xf, "numFmtId"));
        bool date = isBuiltinDateFormat(id);
        for (const auto& [customId, customDate] : custom)
            if (customId == id) date = customDate;
        styles.push_back(date);
    }
    return styles;
}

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

// Where the parts of the first worksheet are and what they need to be read.
struct SheetParts {
    std::string name;  // of the worksheet
    std::string part;  // its part in the archive
    bool system1904 = false;
    std::vector<std::string> strings;
    std::vector<bool> dates;
};

// The workbook's first sheet element; the workbook's dates count from 1904 when it says so.
pugi::xml_node firstSheetOf(const pugi::xml_node& bookRoot, SheetParts& parts,
                            const std::string& path) {
    const std::string date1904 = attribute(child(bookRoot, "workbookPr"), "date1904");
    parts.system1904 = date1904 == "1" || date1904 == "true";
    for (pugi::xml_node s : child(bookRoot, "sheets").children())
        if (s.type() == pugi::node_element && std::strcmp(localName(s), "sheet") == 0) {
            parts.name = attribute(s, "name");
            return s;
        }
    throw WorkbookError("导入文件中没有工作表：" + utf8ToGbk(path));
}

// The texts of the shared strings part, by index; none when the part is missing.
std::vector<std::string> sharedStrings(zip_t* archive, const std::string& part,
                                       const std::string& path) {
    std::vector<std::string> strings;
    pugi::xml_document doc;
    if (loadPart(archive, part, doc, path))
        for (pugi::xml_node si : doc.document_element().children())
            if (si.type() == pugi::node_element && std::strcmp(localName(si), "si") == 0)
                strings.push_back(itemText(si));
    return strings;
}

SheetParts sheetParts(zip_t* archive, const std::string& path) {
    SheetParts parts;
    const std::string bookPart =
        targetOfType(relationships(archive, "", path), "/officeDocument", "xl/workbook.xml");
    pugi::xml_document book;
    if (!loadPart(archive, bookPart, book, path))
        throw WorkbookError("导入文件不是 Excel 工作簿：" + utf8ToGbk(path));
    const pugi::xml_node firstSheet = firstSheetOf(book.document_element(), parts, path);

    const std::vector<Relationship> bookRels = relationships(archive, bookPart, path);
    const std::string sheetId = attribute(firstSheet, "id", true);
    for (const Relationship& r : bookRels)
        if (r.id == sheetId) parts.part = r.target;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (parts.part.empty() || zip_stat(archive, parts.part.c_str(), 0, &stat) != 0)
        throw WorkbookError("导入文件中没有工作表：" + utf8ToGbk(path));

    parts.strings = sharedStrings(
        archive, targetOfType(bookRels, "/sharedStrings", "xl/sharedStrings.xml"), path);
    parts.dates = dateStyles(archive, targetOfType(bookRels, "/styles", "xl/styles.xml"), path);
    return parts;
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
