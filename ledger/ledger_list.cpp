// The line list of the entry page and the running sums of one counterparty.
#include <string>

#include "db/amount.h"
#include "db/html_escape.h"
#include "db/sql_tools.h"
#include "ledger/qzfk.h"

namespace {

const char kListStart[] = "<select name=LIST  size=10 onchange=onSelect() onclick=onSelect()>";
const char kEmptyOption[] = "<option></option>";

// Columns 0..16 of the list statement: dm, lb5 .. lb4, then the five amounts.
constexpr size_t kFirstAmountColumn = 12;

// "LB5=? and LB6=? ..." for the criteria that have a value, and their values in order.
std::string listCondition(const FieldMap& fields, TextList& values) {
    std::string condition;
    for (const char* name : {"LB5", "LB6", "LB7", "KM1", "LB9"}) {
        std::string value = fieldOf(fields, name);
        if (value.empty()) continue;
        if (!condition.empty()) condition += " and ";
        condition += std::string(name) + "=?";
        values.push_back(std::move(value));
    }
    return condition;
}

// The visible text of one line: every non-empty value followed by ", ". An amount
// column reads 0 for NULL, so an amount of zero counts as empty, like in the detail text.
std::string optionText(const TextList& row) {
    std::string text;
    for (size_t column = 1; column < row.size(); ++column) {
        std::string value = row[column];
        if (column >= kFirstAmountColumn && isAmount(value)) {
            const double amount = parseAmount(value);
            value = amount == 0 ? std::string() : formatAmount(amount);
        }
        if (value.empty()) continue;
        text += htmlEscape(value) + ", ";
    }
    return text;
}

// The line's sixteen values for the page's grid, in the statement's order, separated by
// tabs (which no typed name holds): amounts in one format, "" for zero.
std::string gridCells(const TextList& row) {
    std::string cells;
    for (size_t column = 1; column < row.size(); ++column) {
        std::string value = row[column];
        if (column >= kFirstAmountColumn) {
            const double amount = parseAmount(value);
            value = amount == 0 ? std::string() : formatAmount(amount);
        }
        if (column > 1) cells += '\t';
        cells += htmlEscape(value);
    }
    return cells;
}

std::string sumText(const std::string& raw) {
    return formatAmount(parseAmount(raw));
}

}  // namespace

std::string QzFk::getList(const FieldMap& fields) {
    std::string html = std::string(kListStart) + kEmptyOption;
    TextList values;
    const std::string condition = listCondition(fields, values);
    // Without any criterion the whole ledger would be listed: the list stays empty.
    if (!condition.empty()) {
        const ResultTable table = session_.queryPrepared(
            "select dm,lb5,lb6,lb7,km2,lb9,lb8,dw2,lb1,lb2,lb3,lb4,htje,jsje,snye,xzyfk,xzfk"
            " from B_CYFKB where " +
                condition + " order by lb6,lb9",
            values);
        for (size_t i = 1; i < table.size(); ++i) {
            const TextList& row = table[i];
            if (row.empty()) continue;
            html += "<option value='" + htmlEscape(row[0]) + "' data-cells='" + gridCells(row) +
                    "'>" + optionText(row) + "</option>";
        }
    }
    return html + "</select>";
}

TextList QzFk::getSum(const FieldMap& fields) {
    const std::string month = fieldOf(fields, "LB6");
    // One pass over the counterparty's lines up to the chosen month (the opening month
    // always included) gives the same four sums as four separate queries.
    std::string sql =
        "select sum(case when LB6='00' then snye end),"
        " sum(case when LB6>'00' and LB6<=? then xzyfk end),"
        " sum(case when LB6>'00' and LB6<=? then xzfk end),"
        " sum(case when LB6<=? then qmye end)"
        " from B_CYFKB where LB5=? and LB7=? and KM1=? and LB9=? and LB6<=?";
    TextList values{month,
                    month,
                    month,
                    fieldOf(fields, "LB5"),
                    fieldOf(fields, "LB7"),
                    fieldOf(fields, "KM1"),
                    fieldOf(fields, "LB9"),
                    month < "00" ? std::string("00") : month};
    const std::string project = fieldOf(fields, "LB8");
    if (!project.empty()) {
        sql += " and LB8=?";
        values.push_back(project);
    }

    const ResultTable table = session_.queryPrepared(sql, values);
    TextList raw(4);
    if (table.size() > 1 && table[1].size() == 4) raw = table[1];
    const std::string broughtForward = raw[0];
    const std::string newlyDue = raw[1];
    return {sumText(broughtForward), sumText(newlyDue),
            formatAmount(parseAmount(broughtForward) + parseAmount(newlyDue)), sumText(raw[2]),
            sumText(raw[3])};
}
