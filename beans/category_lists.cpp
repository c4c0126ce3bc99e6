#include "beans/category_lists.h"

#include <algorithm>

#include "db/html_escape.h"
#include "db/sql_quote.h"
#include "db/sql_tools.h"

namespace {

// The names of list n: shown text (mc) and value, in the database's order of names.
std::string listQuery(const std::string& n) {
    return "select lb as mc,lb from b_lb" + n + " order by mc";
}

}  // namespace

bool LB::validListNumber(const std::string& n) {
    return n.size() == 1 && n[0] >= '1' && n[0] <= '9';
}

std::string LB::option(const std::string& n) {
    if (!validListNumber(n)) return std::string();
    return "<div id='divLB'>" + session_.selectList("LB", " size=16 ", listQuery(n)) + "</div>";
}

std::string LB::option2(const std::string& n) {
    if (!validListNumber(n)) return std::string();
    return "<div id='lb" + n + "Div'>" + session_.selectList("LB" + n, " size=1 ", listQuery(n)) +
           "</div>";
}

std::string LB::option3(const std::string& n) {
    if (!validListNumber(n)) return std::string();
    ResultTable rows = session_.queryTable(listQuery(n));

    std::string options;
    options.reserve(2000);
    options += "<option></option>";
    size_t longest = 0;  // greatest GBK byte length of the shown names, unescaped
    for (size_t r = 1; r < rows.size(); ++r) {
        const TextList& row = rows[r];
        if (row.size() < 2) continue;
        longest = std::max(longest, row[0].size());
        options += "<option value='" + htmlEscape(row[1]) + "'>" + htmlEscape(row[0]) + "</option>";
    }
    const std::string w1 = std::to_string(7 * longest + 17);
    const std::string w2 = std::to_string(7 * longest);

    std::string html;
    html += "<div id='lb" + n + "Div' style='POSITION:relative;WIDTH: " + w1 + "px;'>";
    html += "<select size=1 name=LB" + n + "_List id=LB" + n +
            "_List style='position:absolute;top:-11px; width:" + w1 +
            "px; height: 0px; left: -1px;' onChange='LB" + n +
            ".value=this.options[this.selectedIndex].value'>" + options + "</select>";
    html += "<input name=LB" + n +
            " type=text value='' onpropertychange=\"showOptions(this,document.all('LB" + n +
            "_List'));\" onMouseOver='this.select();this.focus();' "
            "style='position:absolute;top:-11px; width: " +
            w2 + "px; height:21px; left:-1px;'>";
    html += "</div>";
    return html;
}

bool LB::add(const std::string& n, const FieldMap& fields) {
    if (!validListNumber(n)) return false;
    // A year is four digits: the periods of the ledger are compared as texts.
    const std::string name = fieldOf(fields, "LB2");
    if (n == "5" && !(name.size() == 4 && std::all_of(name.begin(), name.end(),
                                                      [](char c) { return c >= '0' && c <= '9'; })))
        return false;
    return session_.executeSql("insert into b_lb" + n + " values(" +
                               sqlQuote(fieldOf(fields, "LB2")) + ")");
}

bool LB::del(const std::string& n, const FieldMap& fields) {
    if (!validListNumber(n)) return false;
    return session_.executeSql("delete from b_lb" + n +
                               " where lb=" + sqlQuote(fieldOf(fields, "LB")));
}

bool LB::upd(const std::string& n, const FieldMap& fields) {
    if (!validListNumber(n)) return false;
    const std::string oldName = sqlQuote(fieldOf(fields, "LB"));
    const std::string newName = sqlQuote(fieldOf(fields, "LB2"));
    // The list and every ledger line carrying the name change together or not at all.
    return session_.executeBatch({
        "update b_lb" + n + " set lb=" + newName + " where lb=" + oldName,
        "update B_CYFKB set lb" + n + "=" + newName + " where lb" + n + "=" + oldName,
    });
}
