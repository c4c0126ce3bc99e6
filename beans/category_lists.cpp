/*
 * Builds the HTML and SQL for the nine category tables b_lb1 to b_lb9 on the bean's SQLTools
 * session. Each route first checks the list number with validListNumber, which is what allows the
 * number to be spliced into table and column names. Display routes render select lists through the
 * session; the typing-box variant leaves its names to pick. Changes go through executeRecorded
 * with a ChangeEntry keyed by entryKey, so each change is written to the record of changes.
 */
#include "beans/category_lists.h"

#include <cstdlib>

#include "db/change_record.h"
#include "db/html_escape.h"
#include "db/sql_quote.h"
#include "db/sql_tools.h"

namespace {

// The names of list n: shown text (mc) and value, in the database's order of names.
std::string listQuery(const std::string& n) {
    // The name column serves as both shown text and value, and the order uses the alias mc.
    return "select lb as mc,lb from b_lb" + n + " order by mc";
}

// A list entry's key in the record of changes: the list and the name, "LB3/name".
std::string entryKey(const std::string& n, const std::string& name) {
    return "LB" + n + "/" + name;
}

}  // namespace

bool LB::validListNumber(const std::string& n) {
    // Exactly one character from '1' to '9', so "0", "10" and "" are refused.
    return n.size() == 1 && n[0] >= '1' && n[0] <= '9';
}

std::string LB::option(const std::string& n) {
    if (!validListNumber(n)) return std::string();
    // divLB gets a 16-row list box named LB. option2 renders the same names as a one-row drop-down
    // named LB plus the number.
    return "<div id='divLB'>" + session_.selectList("LB", " size=16 ", listQuery(n)) + "</div>";
}

std::string LB::option2(const std::string& n) {
    if (!validListNumber(n)) return std::string();
    return "<div id='lb" + n + "Div'>" + session_.selectList("LB" + n, " size=1 ", listQuery(n)) +
           "</div>";
}

// The list's names are not sent with the page: the typing box asks the program for the
// names that match what is typed (pick). The list keeps its empty option and its widths.
std::string LB::option3(const std::string& n) {
    if (!validListNumber(n)) return std::string();
    // Widths follow the longest name in bytes at 7 pixels each, with 17 more for the outer width.
    // A longest name of 10 bytes gives w2 70 and w1 87. A result atol cannot read counts as 0,
    // giving 17 and 0.
    const long longest =
        std::atol(session_.queryValue("select max(octet_length(lb)) from b_lb" + n).c_str());
    const std::string w1 = std::to_string(7 * longest + 17);
    const std::string w2 = std::to_string(7 * longest);

    std::string html;
    html += "<div id='lb" + n + "Div' style='POSITION:relative;WIDTH: " + w1 + "px;'>";
    // The select sits under the text box with zero height. Choosing an option copies its value
    // into the box named LB plus the number, and data-pick carries the list number.
    html += "<select size=1 name=LB" + n + "_List id=LB" + n + "_List data-pick=" + n +
            " style='position:absolute;top:-11px; width:" + w1 +
            "px; height: 0px; left: -1px;' onChange='LB" + n +
            ".value=this.options[this.selectedIndex].value'><option></option></select>";
    // Each change of the box's text calls showOptions with the matching select list.
    html += "<input name=LB" + n +
            " type=text value='' onpropertychange=\"showOptions(this,document.all('LB" + n +
            "_List'));\" onMouseOver='this.select();this.focus();' "
            "style='position:absolute;top:-11px; width: " +
            w2 + "px; height:21px; left:-1px;'>";
    html += "</div>";
    return html;
}

TextList LB::pick(const std::string& n, const std::string& typed, size_t most) {
    TextList names;
    if (!validListNumber(n) || most == 0) return names;
    // The first query takes prefix matches. An empty typed text matches every name, so it returns
    // the first `most` names and the second query is skipped.
    const std::string first = "select first " + std::to_string(most) + " lb from b_lb" + n;
    const std::string quoted = sqlQuote(typed);
    session_.forEachRow(first + " where lb starting with " + quoted + " order by lb",
                        [&](const TextList& row) { names.push_back(row.at(0)); });
    if (typed.empty() || names.size() >= most) return names;
    // The second query fills only the remaining room and excludes the prefix matches already
    // taken. With most 10 and 3 prefix matches, it asks for the first 7 names that contain the
    // text.
    session_.forEachRow("select first " + std::to_string(most - names.size()) + " lb from b_lb" +
                            n + " where lb containing " + quoted + " and lb not starting with " +
                            quoted + " order by lb",
                        [&](const TextList& row) { names.push_back(row.at(0)); });
    return names;
}

bool LB::add(const std::string& n, const FieldMap& fields) {
    if (!validListNumber(n)) return false;
    // A year is four digits: the periods of the ledger are compared as texts.
    const std::string name = fieldOf(fields, "LB2");
    // Only list 5 has this rule: its name must be exactly four ASCII digits, so "24" or "2024a" is
    // refused before any statement runs.
    if (n == "5" && !(name.size() == 4 && std::all_of(name.begin(), name.end(),
                                                      [](char c) { return c >= '0' && c <= '9'; })))
        return false;
    return executeRecorded(
        session_, {"insert into b_lb" + n + " values(" + sqlQuote(name) + ")"},
        [&](const std::vector<long long>&) {
            return ChangeEntry{
                change_action::kListAdd, entryKey(n, name), {}, fieldsText({{"LB", name}})};
        });
}

bool LB::del(const std::string& n, const FieldMap& fields) {
    if (!validListNumber(n)) return false;
    // The record keeps the deleted name as the old value and leaves the new value empty.
    const std::string name = fieldOf(fields, "LB");
    return executeRecorded(
        session_, {"delete from b_lb" + n + " where lb=" + sqlQuote(name)},
        [&](const std::vector<long long>&) {
            return ChangeEntry{
                change_action::kListDelete, entryKey(n, name), fieldsText({{"LB", name}}), {}};
        });
}

bool LB::upd(const std::string& n, const FieldMap& fields) {
    if (!validListNumber(n)) return false;
    const std::string oldText = fieldOf(fields, "LB");
    const std::string newText = fieldOf(fields, "LB2");
    const std::string oldName = sqlQuote(oldText);
    const std::string newName = sqlQuote(newText);
    // The list and every ledger line carrying the name change together or not at all.
    const TextList statements = {
        "update b_lb" + n + " set lb=" + newName + " where lb=" + oldName,
        "update B_CYFKB set lb" + n + "=" + newName + " where lb" + n + "=" + oldName,
    };
    // rows holds a count per statement. rows[1], the ledger update's count, goes into the new
    // value beside the new name, and the entry is keyed by the old name.
    return executeRecorded(session_, statements, [&](const std::vector<long long>& rows) {
        return ChangeEntry{change_action::kListUpdate, entryKey(n, oldText),
                           fieldsText({{"LB", oldText}}),
                           fieldsText({{"LB", newText}, {"明细行数", std::to_string(rows[1])}})};
    });
}
