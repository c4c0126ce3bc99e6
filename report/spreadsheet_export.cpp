/*
 * Turns a "SELECT columns FROM table ..." query into an HTML worksheet and opens it in the
 * spreadsheet application. The query is upper-cased outside literals, and the table name and
 * column list are cut out of its text. The data dictionary of that table, or of the table name
 * with "2" on the receivables side, gives each column its caption and its cell class. The written
 * body closes the table, body and document, so folder/mb.htm must supply everything before the
 * TBODY.
 */
#include <string>

#include "db/data_dictionary.h"
#include "db/html_escape.h"
#include "db/sql_tools.h"
#include "db/text_types.h"
#include "report/spreadsheet.h"

namespace {

// Latin letters upper-cased outside single-quoted literals; GBK double-byte characters
// are kept whole (their second byte may look like a Latin letter). Literals stay as they
// are, so criteria with lower-case letters still find their rows.
std::string upperOutsideLiterals(const std::string& sql) {
    // For example "select a from t where x='ab'" becomes "SELECT A FROM T WHERE X='ab'".
    std::string out = sql;
    bool inLiteral = false;
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        // A GBK lead byte skips itself and the byte after it; a lead byte in the last position is
        // handled as a single byte.
        if (c >= 0x81 && c <= 0xFE && i + 1 < out.size()) {
            ++i;
            continue;
        }
        // A doubled quote inside a literal toggles twice, so the scan stays inside the literal.
        if (c == '\'') {
            inLiteral = !inLiteral;
        } else if (!inLiteral && c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

// Searching resumes at `at` because erasing moves the following text there.
std::string eraseAll(std::string text, const std::string& piece) {
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at))
        text.erase(at, piece.size());
    return text;
}

}  // namespace

bool exportQueryToSpreadsheet(SQLTools& session, const std::string& query,
                              const std::string& folder) {
    const std::string sql = upperOutsideLiterals(query);
    // "SELECT <columns> FROM <table> ...": anything else is not exported.
    if (sql.compare(0, 7, "SELECT ") != 0) return false;
    // The check b < 7 rejects a " FROM " found inside "SELECT " itself.
    size_t b = sql.find(" FROM ");
    if (b == std::string::npos || b < 7) return false;
    // The table name runs up to the next blank, so a query ending right after the table name is
    // not exported. For "SELECT A,SUM(B) FROM T WHERE X=1", b is 15, the blank is at 22, and the
    // table name is "T".
    size_t blank = sql.find(' ', b + 7);
    if (blank == std::string::npos) return false;
    std::string tableName = sql.substr(b + 6, blank - (b + 6));
    std::string columnList = sql.substr(7, b - 7);
    while (!columnList.empty() && columnList.back() == ' ') columnList.pop_back();
    // "A,SUM(B)" becomes "A,B". Every ")" is removed, not only those closing SUM.
    columnList = eraseAll(eraseAll(columnList, "SUM("), ")");

    std::string templateText = readTextFile(folder + "/mb.htm");
    std::string body;
    body.reserve(10000);

    // The receivables side has its own captions.
    std::string dictionaryTable = tableName;
    // The literal keeps its case, and the text must read exactly KM1='应收' with no blanks around
    // "=".
    size_t side = sql.find("KM1='应收'");
    if (side != std::string::npos && side > 0) dictionaryTable += "2";

    NameMap captions = fieldCaptions(session, dictionaryTable);
    ResultTable table = session.queryTable(sql, columnList);
    // An empty result gives no header, so the worksheet has only the sequence-number caption.
    TextList header = table.empty() ? TextList() : table[0];
    NameMap types = fieldTypes(session, dictionaryTable);
    TextList attributes;
    // The attributes are kept in the header's column order. A type other than num, date or char
    // gives a cell with no class.
    for (const auto& name : header) {
        std::string type = fieldOf(types, name);
        if (type == "num")
            attributes.push_back(" class=xl28 align=right x:num ");
        else if (type == "date")
            attributes.push_back("  class=xl27 align=left ");
        else if (type == "char")
            attributes.push_back("  class=xl26 align=left ");
        else
            attributes.push_back("");
    }

    body += "<TBODY>";
    body += "<TR class=xl24 style='HEIGHT: 23.25pt; mso-height-source: userset' ";
    body += " height=31><TD class=xl26 style='HEIGHT: 23.25pt' ";
    body += " height=31>序号</TD>";
    for (const auto& name : header) {
        body += "<TD class=xl24>";
        body += htmlEscape(fieldOf(captions, name));
        body += "</TD>";
    }
    body += "</TR>";
    // Row 0 is the header, so the sequence number k counts data rows from 1.
    for (size_t k = 1; k < table.size(); ++k) {
        body += "<TR style='HEIGHT: 23.25pt; mso-height-source: userset' height=31>";
        body += "<TD style='HEIGHT: 23.25pt' align=center height=31>";
        body += std::to_string(k);
        body += "</TD>";
        const TextList& row = table[k];
        for (size_t i = 0; i < row.size(); ++i) {
            // An empty value gets the plain text class whatever its column type.
            if (row[i].empty()) {
                body += "<TD class=xl26></TD>";
                continue;
            }
            body += "<TD ";
            // Cells beyond the header's width get no attributes.
            body += i < attributes.size() ? attributes[i] : std::string();
            body += ">";
            body += htmlEscape(row[i]);
            body += "</TD>";
        }
        body += "</TR>";
    }
    body += "</TBODY></TABLE></BODY></HTML>";

    const std::string path = folder + "/1.htm";
    // Answers false when the file cannot be written; otherwise answers whether the spreadsheet
    // could be started.
    if (!writeTextFile(path, templateText + body)) return false;
    return openInSpreadsheet(path);
}
