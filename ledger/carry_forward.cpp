// Carry-forward: the previous year's closing balances become opening lines (month "00").
#include <cmath>
#include <cstdio>
#include <string>

#include "db/amount.h"
#include "db/data_dictionary.h"
#include "db/md5.h"
#include "db/sql_quote.h"
#include "db/sql_tools.h"
#include "ledger/period_lock.h"
#include "ledger/qzfk.h"

namespace {

// Every classification column: lines that differ in any of them are carried apart.
const char kGrouping[] = "LB5,LB7,KM1,KM2,DW1,DW2,LB8,LB9,LB1,LB2,LB3,LB4";

// The year before `year`; a text that is no number gives -1, which has no lines.
std::string previousYear(const std::string& year) {
    const double value = std::trunc(parseAmount(year));
    long long previous = -1;
    if (std::fabs(value) < 1e15) previous = static_cast<long long>(value) - 1;
    char text[32];
    std::snprintf(text, sizeof text, "%lld", previous);
    return text;
}

}  // namespace

bool QzFk::kn(const FieldMap& fields) {
    const std::string year = fieldOf(fields, "LB5");
    // An audited opening line of the new year forbids replacing its opening lines.
    if (isOpeningPeriodLocked(session_, year)) return false;

    const std::string grouping = kGrouping;
    const ResultTable table = session_.queryTable(
        "select " + grouping + ",sum(htje),sum(jsje),sum(qmye) from b_cyfkb where LB5=" +
            sqlQuote(previousYear(year)) + " group by " + grouping,
        grouping + ",HTJE,JSJE,QMYE");

    TextList statements;
    if (table.size() > 1)
        statements.push_back("delete from B_CYFKB where lb5=" + sqlQuote(year) +
                             " and lb6='00' and coalesce(sh,'?')='?'");
    // One prepared INSERT for every line: the same values the generic insert would paste.
    const PreparedInsert insert = preparedInsert(fieldTypes(session_, "B_CYFKB"), "B_CYFKB");
    ResultTable parameters;
    const TextList& header = table.empty() ? TextList() : table[0];
    for (size_t i = 1; i < table.size(); ++i) {
        const TextList& row = table[i];
        std::string keyText;
        FieldMap line;
        for (size_t column = 0; column < row.size() && column < header.size(); ++column) {
            keyText += row[column];
            line[header[column]] = row[column];
        }
        const std::string balance = fieldOf(line, "QMYE");
        if (parseAmount(balance) == 0) continue;  // a group that closed at zero is not carried
        line["LB5"] = year;
        line["LB6"] = "00";
        line["XZYFK"] = balance;
        line["DM"] = ledgerLineKey(keyText);
        parameters.push_back(insertParameters(insert, line));
    }
    return session_.executeBatch(std::move(statements), insert.sql, parameters);
}
