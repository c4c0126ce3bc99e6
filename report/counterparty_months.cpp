/*
 * Collects the balance and the monthly due and paid amounts for each side and counterparty of a
 * year and book, from one grouped query on B_CYFKB. Each result row is one (month, counterparty,
 * side) group. addMonth folds that row into the entry keyed by side and trimmed name, and the
 * std::map keys hand the lists out ordered by side, then name. sumHundredths and monthNumber read
 * the engine's texts, and shownHundredths writes amounts back for display.
 */
#include "report/counterparty_months.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "db/amount.h"
#include "db/amount_text.h"
#include "db/sql_quote.h"
#include "db/sql_tools.h"

namespace {

std::string monthText(int month) {
    char text[16];
    // Two digits, so that the text comparison lb6 <= '03' takes the months '00' through '03'.
    std::snprintf(text, sizeof text, "%02d", month);
    return text;
}

// Trailing blanks do not count in the engine's comparison of texts.
std::string withoutTrailingBlanks(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Adds one group of (side, counterparty, month) to its counterparty.
void addMonth(CounterpartyMonths& c, const TextList& row, int lastMonth) {
    const std::string month = withoutTrailingBlanks(row[2]);
    // Every month's balance counts, the opening month '00' too; due and paid count only for months
    // 1 to lastMonth, since '00' reads as 0.
    c.balance += sumHundredths(row[3]);
    const int m = monthNumber(month);
    if (m >= 1 && m <= lastMonth) {
        c.due[m] += sumHundredths(row[4]);
        c.paid[m] += sumHundredths(row[5]);
    }
    c.latestMonth = std::max(c.latestMonth, monthNumber(month));
}

}  // namespace

long long sumHundredths(const std::string& text) {
    if (text.empty()) return 0;
    long long hundredths = 0;
    // The printed form is tried first; only a text it cannot read goes on to the stored-form
    // reading.
    if (hundredthsOfPrinted(text, hundredths)) return hundredths;
    ExactHundredths exact = 0;
    storedHundredths(text, exact);
    return static_cast<long long>(exact);
}

std::string shownHundredths(long long hundredths) {
    return groupThousands(hundredthsText(hundredths));
}

int monthNumber(const std::string& text) {
    if (text.size() != 2 || text[0] < '0' || text[0] > '1' || text[1] < '0' || text[1] > '9')
        return 0;
    int month = (text[0] - '0') * 10 + (text[1] - '0');
    // '13' to '19' pass the digit checks and are refused here; '00' yields 0.
    return month >= 1 && month <= 12 ? month : 0;
}

SideMonths counterpartyMonthsBySide(SQLTools& session, const std::string& year,
                                    const std::string& book, const std::string& side,
                                    const std::string& counterparty, int lastMonth) {
    // Grouped by month first: an order the period index does not give, so the engine sorts
    // the lines it finds through the index instead of walking the index line by line.
    std::string sql = "select km1,lb9,lb6,sum(qmye),sum(xzyfk),sum(xzfk) from B_CYFKB where lb5=" +
                      sqlQuote(year) + " and lb7=" + sqlQuote(book);
    if (!side.empty()) sql += " and km1=" + sqlQuote(side);
    if (!counterparty.empty()) sql += " and lb9=" + sqlQuote(counterparty);
    sql += " and lb6<=" + sqlQuote(monthText(lastMonth)) + " group by lb6,lb9,km1";

    std::map<std::string, std::map<std::string, CounterpartyMonths>> groups;
    const bool read = session.forEachRow(sql, [&](const TextList& row) {
        if (row.size() < 6) return;
        CounterpartyMonths& c = groups[row[0]][withoutTrailingBlanks(row[1])];
        // A new entry has empty month vectors; they are sized lastMonth + 1 once, so indexes 1 to
        // lastMonth are valid in addMonth.
        if (c.due.empty()) {
            c.name = withoutTrailingBlanks(row[1]);
            c.due.assign(lastMonth + 1, 0);
            c.paid.assign(lastMonth + 1, 0);
        }
        addMonth(c, row, lastMonth);
    });
    SideMonths result;
    // A failed query gives an empty result rather than the groups read so far.
    if (!read) return result;
    for (auto& [sideName, byName] : groups)
        for (auto& [name, c] : byName) result[sideName].push_back(std::move(c));
    return result;
}

std::vector<CounterpartyMonths> counterpartyMonths(SQLTools& session, const std::string& year,
                                                   const std::string& book, const std::string& side,
                                                   const std::string& counterparty, int lastMonth) {
    SideMonths bySide =
        counterpartyMonthsBySide(session, year, book, side, counterparty, lastMonth);
    // The other sides' groups are dropped, and map's operator[] gives an empty list when no row
    // had `side`.
    return std::move(bySide[side]);
}
