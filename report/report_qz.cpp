// The payment statement: one line per counterparty with ten amounts, then the totals.
#include "report/report_qz.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "db/amount.h"
#include "db/amount_text.h"
#include "db/html_escape.h"
#include "db/sql_quote.h"
#include "db/sql_tools.h"
#include "report/spreadsheet.h"

namespace {

using Amounts = std::array<std::string, 10>;

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

// GBK characters of `name` after the first one include a bracket or a comma.
bool punctuatedAfterFirst(const std::string& name) {
    static const std::array<std::string, 5> marks = {"(", "（", "、", "，", ","};
    size_t i = 0;
    bool first = true;
    while (i < name.size()) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        size_t length = (c >= 0x81 && c <= 0xFE && i + 1 < name.size()) ? 2 : 1;
        if (!first) {
            std::string character = name.substr(i, length);
            for (const auto& mark : marks)
                if (character == mark) return true;
        }
        first = false;
        i += length;
    }
    return false;
}

// Long names and plain middle-length names first, short and punctuated ones after;
// the query's order is kept inside each group.
std::vector<std::string> orderedCounterparties(const TextList& names) {
    std::vector<std::string> ordered;
    std::vector<std::string> later;
    for (const auto& name : names) {
        size_t length = name.size();
        bool front = length > 16 || (length >= 8 && !punctuatedAfterFirst(name));
        (front ? ordered : later).push_back(name);
    }
    ordered.insert(ordered.end(), later.begin(), later.end());
    return ordered;
}

// The nine summed amounts of a line, as conditional sums over the period's lines.
// Each is the sum its own condition would give, NULL (rendered 0.000000) when no line
// meets it.
std::vector<std::string> amountSums(const std::string& month) {
    const std::string m = sqlQuote(month);
    const std::string upTo = "lb6<=" + m;
    const std::string inYear = "lb6>'00' and lb6<=" + m;
    const std::string inMonth = "lb6=" + m;
    auto part = [](const std::string& when, const char* column) {
        return std::string("sum(case when ") + when + " then " + column + " end)";
    };
    return {part(upTo, "htje"),    part(upTo, "jsje"),     part("lb6='00'", "snye"),
            part(inYear, "xzyfk"), part(inMonth, "xzyfk"), part(inYear, "xzfk"),
            part(inMonth, "xzfk"), part(upTo, "qmye"),     part(upTo, "sfje")};
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty()) text += ",";
        text += part;
    }
    return text;
}

// Every amount column of the ledger is a numeric of two decimals stored as an integer,
// so that each sum above is one too.
bool amountsInHundredths(SQLTools& session) {
    return session.queryValue(
               "select count(*) from rdb$relation_fields r join rdb$fields f on "
               "f.rdb$field_name=r.rdb$field_source where r.rdb$relation_name='B_CYFKB' and "
               "r.rdb$field_name in ('HTJE','JSJE','SNYE','XZYFK','XZFK','QMYE','SFJE') and "
               "f.rdb$field_scale=-2 and f.rdb$field_type in (7,8,16)") == "7";
}

// The nine totals of the period as a sum over its lines would render them, from the
// grouped rows: the groups (one per counterparty, lines without one included) cover
// every line of the period, and each group's sum reads back to its exact hundredths
// while below 1e13. A total over no line is NULL, rendered as a zero total is. False
// (the totals are then queried) without groups, for a text that does not read back,
// or when the amounts are not all in hundredths.
bool totalsOfGroups(SQLTools& session, const ResultTable& grouped, TextList& totals) {
    if (grouped.size() < 2) return false;
    std::array<long long, 9> sums{};
    for (size_t r = 1; r < grouped.size(); ++r) {
        const TextList& row = grouped[r];
        if (row.size() < 10) return false;
        for (size_t i = 0; i < sums.size(); ++i) {
            long long hundredths = 0;
            if (!hundredthsOfPrinted(row[i + 1], hundredths)) return false;
            if (__builtin_add_overflow(sums[i], hundredths, &sums[i])) return false;
        }
    }
    if (!amountsInHundredths(session)) return false;
    totals.clear();
    for (long long sum : sums) totals.push_back(printedHundredths(sum));
    return true;
}

// The ten amounts from the nine rendered sums (in the order of amountSums); the fifth
// is brought forward plus newly due.
Amounts amountsOf(const TextList& sums, size_t offset) {
    auto at = [&](size_t i) { return offset + i < sums.size() ? sums[offset + i] : ""; };
    Amounts a;
    a[0] = at(0);
    a[1] = at(1);
    a[2] = at(2);
    a[3] = at(3);
    a[4] = formatAmount(parseAmount(a[2]) + parseAmount(a[3]));
    a[5] = at(4);
    a[6] = at(5);
    a[7] = at(6);
    a[8] = at(7);
    a[9] = at(8);
    return a;
}

const char* const kAmountCell = "</td><td class=xl34 style='border-top:none;border-left:none'";
const char* const kLineEnd = "</td></tr>";

// An amount as a bookkeeper reads it, in the spreadsheet program and in a browser alike:
// two decimals, thousands grouped. The cell's number stays the exact sum, for either
// spreadsheet program's reading of the HTML (x:num; sdval with its number format).
void appendAmounts(std::string& rows, const Amounts& amounts) {
    for (const auto& amount : amounts) {
        rows += kAmountCell;
        if (amount.empty()) {
            rows += ">";
            continue;
        }
        const double value = parseAmount(amount);
        const std::string exact = htmlEscape(amount);
        rows += " x:num=\"" + exact + "\" sdval=\"" + exact + "\" sdnum=\"1033;0;#,##0.00\">";
        rows += value == 0 ? std::string("0.00") : groupThousands(formatAmount(value));
    }
    rows += kLineEnd;
}

}  // namespace

bool ReportQZ::rpA(const FieldMap& fields, const std::string& programFolder) {
    const std::string year = fieldOf(fields, "LB5");
    const std::string month = fieldOf(fields, "LB6");
    const std::string book = fieldOf(fields, "LB7");
    const std::string side = fieldOf(fields, "KM1");
    const std::string title = year + "  " + month + "  " + book + "  " + side;

    std::string page = readTextFile(programFolder + "/rpA.htm");
    const std::string where = " where lb5=" + sqlQuote(year) + " and lb7=" + sqlQuote(book) +
                              " and km1=" + sqlQuote(side);

    // One grouped query gives every counterparty's amounts and tells which are listed:
    // those with a line up to the month ("Y" in the last column), as a distinct query of
    // the names with LB6<=month, ordered by name, would list them. A listed counterparty
    // keeps the sums of its own conditions, over every line of the year.
    const std::string columns = joined(amountSums(month));
    ResultTable grouped =
        session_.queryTable("select lb9," + columns + ",max(case when lb6<=" + sqlQuote(month) +
                            " then 'Y' end) from B_CYFKB" + where + " group by lb9 order by lb9");
    TextList listed;
    std::map<std::string, TextList> byName;
    for (size_t r = 1; r < grouped.size(); ++r) {
        const TextList& row = grouped[r];
        if (row.size() < 11 || row[0].empty() || row[10] != "Y") continue;
        if (byName.emplace(row[0], row).second) listed.push_back(row[0]);
    }
    std::vector<std::string> counterparties = orderedCounterparties(listed);

    std::string rows;
    for (const auto& name : counterparties) {
        rows +=
            "<tr height=29 style='mso-height-source:userset;height:21.75pt'><td height=29 "
            "class=xl33 style='height:21.75pt;border-top:none'>";
        rows += htmlEscape(name);
        appendAmounts(rows, amountsOf(byName[name], 1));
    }

    TextList totals;
    if (!totalsOfGroups(session_, grouped, totals)) {
        ResultTable table = session_.queryTable("select " + columns + " from B_CYFKB" + where);
        totals = table.size() > 1 ? table[1] : TextList();
    }
    rows +=
        "<tr height=29 style='mso-height-source:userset;height:21.75pt'><td height=29 "
        "class=xl32 style='height:21.75pt;border-top:none'>合 计</td>";
    appendAmounts(rows, amountsOf(totals, 0));

    const bool payable = side == "应付";
    replaceAll(page, "<xxz1>", payable ? "付" : "收");
    replaceAll(page, "<xxz2>", payable ? "收" : "付");
    replaceAll(page, "<xxz3>", payable ? "付" : "收");
    replaceAll(page, "<xxz4>", payable ? "付" : "收");
    replaceAll(page, "<xxz5>", payable ? "付" : "收");
    replaceAll(page, "<xxbb1>", htmlEscape(title));
    replaceAll(page, "<xxbb2>", rows);

    const std::string path = programFolder + "/1.htm";
    if (!writeTextFile(path, page)) return false;
    return openInSpreadsheet(path);
}
