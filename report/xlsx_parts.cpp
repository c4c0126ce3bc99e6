// The package parts of an Office Open XML workbook through libzip and pugixml: the
// relationships from the package to the workbook and its first sheet, the shared strings,
// and the number formats of the cell styles.
#include "report/xlsx_parts.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "db/gbk.h"
#include "report/number_format.h"
#include "report/spreadsheet.h"

namespace workbook {

namespace {

// A part larger than this is refused rather than inflated (a zip bomb).
constexpr zip_uint64_t kMaxPartSize = 512ull * 1024 * 1024;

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

}  // namespace

WorkbookError damaged(const std::string& path) {
    return WorkbookError("导入文件已损坏，无法读取：" + utf8ToGbk(path));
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

}  // namespace workbook
