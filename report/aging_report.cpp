/*
 * Builds the receivables or payables ageing report from the form fields. checkFields validates the
 * input and yields the edges. buildAgingTable ages each counterparty's balance from
 * counterpartyMonths, keeps running totals and sorts the rows. Two writers render that one table:
 * as a page table, or as a spreadsheet body. ReportQZ::aging returns the page HTML. agingExport
 * appends the spreadsheet body to the mb.htm template, writes the result to 1.htm in the program
 * folder and opens it.
 */
#include "report/aging_report.h"

#include <algorithm>

#include "db/amount.h"
#include "db/html_escape.h"
#include "report/counterparty_months.h"
#include "report/report_qz.h"
#include "report/spreadsheet.h"

namespace {

// KM1 must be exactly 应付 or 应收, because buildAgingTable picks the advance caption from it. The
// edges are set only by parseAgingEdges, which leaves them empty when it fails.
bool checkFields(const FieldMap& fields, AgingEdges& edges, std::string& message) {
    for (const char* name : {"LB5", "LB6", "LB7", "KM1"}) {
        if (fieldOf(fields, name).empty()) {
            message = "年份、截止月份、账套和科目都不能为空，请重新选择。";
            return false;
        }
    }
    const std::string side = fieldOf(fields, "KM1");
    if (monthNumber(fieldOf(fields, "LB6")) == 0 || (side != "应付" && side != "应收")) {
        message = "截止月份或科目不正确，请重新选择。";
        return false;
    }
    if (!parseAgingEdges(fieldOf(fields, "ZL"), edges)) {
        message = "账龄区间应为由小到大、用逗号分隔的正整数月数，例如：1,3,6,12。";
        return false;
    }
    return true;
}

// totals.buckets must already be as long as aged.buckets; buildAgingTable sizes both to
// edges.size() + 1.
void addTo(AgedBalance& totals, const AgedBalance& aged) {
    totals.balance += aged.balance;
    totals.advance += aged.advance;
    for (size_t i = 0; i < aged.buckets.size(); ++i) totals.buckets[i] += aged.buckets[i];
}

// The amounts of a row in column order: balance, buckets, advance.
std::vector<long long> rowAmounts(const AgedBalance& aged) {
    std::vector<long long> amounts{aged.balance};
    amounts.insert(amounts.end(), aged.buckets.begin(), aged.buckets.end());
    amounts.push_back(aged.advance);
    return amounts;
}

// Headings are written without escaping; they come from agingCaptions, fixed captions and the
// advance caption chosen in buildAgingTable.
TextList headings(const AgingTable& table) {
    TextList names{"付（收）款方", "余额"};
    names.insert(names.end(), table.captions.begin(), table.captions.end());
    names.push_back(table.advanceCaption);
    return names;
}

void appendHtmlRow(std::string& out, const std::string& name, const AgedBalance& aged,
                   bool totals) {
    out += totals ? "<tr class=total><td>" : "<tr><td>";
    // Only counterparty names are escaped; the totals row passes its fixed caption as it stands.
    out += totals ? name : htmlEscape(name);
    out += "</td>";
    for (long long amount : rowAmounts(aged)) {
        out += "<td align=right nowrap>";
        // In the page table a zero amount shows as a blank cell; the spreadsheet writer below
        // writes zero as a number.
        out += amount == 0 ? std::string("&nbsp;") : shownHundredths(amount);
        out += "</td>";
    }
    out += "</tr>\n";
}

void appendSpreadsheetRow(std::string& out, const std::string& name, const AgedBalance& aged) {
    out += "<TR style='HEIGHT: 23.25pt; mso-height-source: userset' height=31><TD class=xl26>";
    out += htmlEscape(name);
    out += "</TD>";
    for (long long amount : rowAmounts(aged)) {
        out += "<TD class=xl28 align=right x:num>";
        out += hundredthsText(amount);
        out += "</TD>";
    }
    out += "</TR>";
}

}  // namespace

bool buildAgingTable(SQLTools& session, const FieldMap& fields, AgingTable& table,
                     std::string& message) {
    AgingEdges edges;
    if (!checkFields(fields, edges, message)) return false;
    const int asOf = monthNumber(fieldOf(fields, "LB6"));
    table = AgingTable();
    table.captions = agingCaptions(edges);
    table.advanceCaption = fieldOf(fields, "KM1") == "应付" ? "预付" : "预收";
    // Sized before any row is added, so addTo can index every bucket, and the totals row still has
    // all its cells when no counterparty remains.
    table.totals.buckets.assign(edges.size() + 1, 0);
    const auto groups = counterpartyMonths(session, fieldOf(fields, "LB5"), fieldOf(fields, "LB7"),
                                           fieldOf(fields, "KM1"), fieldOf(fields, "LB9"), asOf);
    for (const auto& group : groups) {
        // Counterparties with no name or a zero balance are left out of both the rows and the
        // totals.
        if (group.name.empty() || group.balance == 0) continue;
        table.rows.push_back({group.name, ageBalance(group.balance, group.due, asOf, edges)});
        addTo(table.totals, table.rows.back().aged);
    }
    // Rows are ordered by largest balance first, then by name, so negative balances (advances)
    // come last.
    std::sort(table.rows.begin(), table.rows.end(), [](const AgingRow& a, const AgingRow& b) {
        if (a.aged.balance != b.aged.balance) return a.aged.balance > b.aged.balance;
        return a.name < b.name;
    });
    return true;
}

std::string agingTableHtml(const AgingTable& table) {
    std::string out = "<table class=grid id=agingTable><tr>";
    for (const auto& heading : headings(table)) out += "<th nowrap>" + heading + "</th>";
    out += "</tr>\n";
    for (const auto& row : table.rows) appendHtmlRow(out, row.name, row.aged, false);
    appendHtmlRow(out, "合 计", table.totals, true);
    out += "</table>";
    return out;
}

std::string agingSpreadsheetBody(const AgingTable& table) {
    std::string out =
        "<TBODY><TR class=xl24 style='HEIGHT: 23.25pt; mso-height-source: userset' "
        "height=31>";
    for (const auto& heading : headings(table)) out += "<TD class=xl24>" + heading + "</TD>";
    out += "</TR>";
    for (const auto& row : table.rows) appendSpreadsheetRow(out, row.name, row.aged);
    appendSpreadsheetRow(out, "合 计", table.totals);
    // These closing tags match the document that agingExport builds by putting the mb.htm template
    // in front of this body.
    out += "</TBODY></TABLE></BODY></HTML>";
    return out;
}

bool ReportQZ::aging(const FieldMap& fields, std::string& html, std::string& message) {
    AgingTable table;
    if (!buildAgingTable(session_, fields, table, message)) return false;
    html = agingTableHtml(table);
    return true;
}

bool ReportQZ::agingExport(const FieldMap& fields, const std::string& programFolder,
                           std::string& message) {
    AgingTable table;
    if (!buildAgingTable(session_, fields, table, message)) return false;
    const std::string path = programFolder + "/1.htm";
    // A failed write returns false without setting message, unlike a failed field check.
    if (!writeTextFile(path, readTextFile(programFolder + "/mb.htm") + agingSpreadsheetBody(table)))
        return false;
    return openInSpreadsheet(path);
}
