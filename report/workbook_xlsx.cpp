// First worksheet of an Office Open XML workbook (.xlsx) through libzip and pugixml:
// shared and inline strings, numbers, booleans, errors, and dates recognised by the
// number format of the cell's style.
#include <zip.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "db/gbk.h"
#include "report/number_format.h"
#include "report/spreadsheet.h"
#include "report/workbook_sheet.h"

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

}  // namespace

Sheet readXlsxSheet(const std::string& path) {
    int error = 0;
    Archive archive(zip_open(path.c_str(), ZIP_RDONLY, &error));
    if (!archive) throw damaged(path);

    const std::string bookPart =
        targetOfType(relationships(archive.get(), "", path), "/officeDocument", "xl/workbook.xml");
    pugi::xml_document book;
    if (!loadPart(archive.get(), bookPart, book, path))
        throw WorkbookError("导入文件不是 Excel 工作簿：" + utf8ToGbk(path));
    pugi::xml_node bookRoot = book.document_element();
    const std::string date1904 = attribute(child(bookRoot, "workbookPr"), "date1904");
    const bool system1904 = date1904 == "1" || date1904 == "true";
    pugi::xml_node firstSheet;
    for (pugi::xml_node s : child(bookRoot, "sheets").children())
        if (s.type() == pugi::node_element && std::strcmp(localName(s), "sheet") == 0) {
            firstSheet = s;
            break;
        }
    if (!firstSheet) throw WorkbookError("导入文件中没有工作表：" + utf8ToGbk(path));

    const std::vector<Relationship> bookRels = relationships(archive.get(), bookPart, path);
    const std::string sheetId = attribute(firstSheet, "id", true);
    std::string sheetPart;
    for (const Relationship& r : bookRels)
        if (r.id == sheetId) sheetPart = r.target;
    pugi::xml_document sheetDoc;
    if (sheetPart.empty() || !loadPart(archive.get(), sheetPart, sheetDoc, path))
        throw WorkbookError("导入文件中没有工作表：" + utf8ToGbk(path));

    std::vector<std::string> strings;
    {
        pugi::xml_document doc;
        if (loadPart(archive.get(),
                     targetOfType(bookRels, "/sharedStrings", "xl/sharedStrings.xml"), doc, path))
            for (pugi::xml_node si : doc.document_element().children())
                if (si.type() == pugi::node_element && std::strcmp(localName(si), "si") == 0)
                    strings.push_back(itemText(si));
    }
    const std::vector<bool> dates =
        dateStyles(archive.get(), targetOfType(bookRels, "/styles", "xl/styles.xml"), path);

    Sheet sheet;
    sheet.name = attribute(firstSheet, "name");
    unsigned nextRow = 0;
    for (pugi::xml_node rowNode : child(sheetDoc.document_element(), "sheetData").children()) {
        if (rowNode.type() != pugi::node_element || std::strcmp(localName(rowNode), "row") != 0)
            continue;
        unsigned row = nextRow;
        if (const char* r = attribute(rowNode, "r"); *r) {
            const long n = std::atol(r);
            if (n < 1 || n > 1048576) throw damaged(path);
            row = static_cast<unsigned>(n - 1);
        }
        nextRow = row + 1;
        unsigned nextColumn = 0;
        for (pugi::xml_node c : rowNode.children()) {
            if (c.type() != pugi::node_element || std::strcmp(localName(c), "c") != 0) continue;
            unsigned column = nextColumn;
            if (const char* ref = attribute(c, "r"); *ref) {
                unsigned refRow = 0;
                if (!parseReference(ref, refRow, column)) throw damaged(path);
            }
            nextColumn = column + 1;
            const std::string type = attribute(c, "t");
            const std::string v = child(c, "v").text().get();
            // A formula saved without its value would read as an empty cell.
            if (child(c, "f") && !child(c, "v") && type != "inlineStr")
                throw WorkbookError(
                    cellPlace(row, column) +
                    "的公式结果无法读取，不能导入（请在表格程序中重新计算并保存）。");
            if (type == "s") {
                if (v.empty()) continue;
                const unsigned long index = std::strtoul(v.c_str(), nullptr, 10);
                if (index >= strings.size()) throw damaged(path);
                sheet.set(row, column, CellKind::String, strings[index]);
            } else if (type == "inlineStr") {
                sheet.set(row, column, CellKind::String, itemText(child(c, "is")));
            } else if (type == "str") {
                sheet.set(row, column, CellKind::String, v);
            } else if (type == "b") {
                if (!v.empty())
                    sheet.set(row, column, CellKind::Boolean, v == "1" || v == "true" ? "1" : "0");
            } else if (type == "e") {
                if (!v.empty()) sheet.set(row, column, CellKind::Error, v);
            } else if (type == "d") {
                if (!v.empty()) sheet.set(row, column, CellKind::DateTime, isoDateText(v));
            } else if (!v.empty()) {
                char* end = nullptr;
                const double number = std::strtod(v.c_str(), &end);
                if (end == v.c_str()) throw damaged(path);
                const size_t style = static_cast<size_t>(std::atol(attribute(c, "s")));
                if (style < dates.size() && dates[style])
                    sheet.set(row, column, CellKind::DateTime, serialDateText(number, system1904));
                else
                    sheet.set(row, column, CellKind::Number, numberText(number));
            }
        }
    }
    return sheet;
}

}  // namespace workbook
