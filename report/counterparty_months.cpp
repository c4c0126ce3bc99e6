#include "report/counterparty_months.h"

#include <cstdio>

#include "db/amount.h"
#include "db/amount_text.h"
#include "db/sql_quote.h"
#include "db/sql_tools.h"

namespace {

std::string monthText(int month) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", month);
    return text;
}

std::string monthlySums(const char* column, int lastMonth) {
    std::string sums;
    for (int month = 1; month <= lastMonth; ++month)
        sums +=
            std::string(",sum(case when lb6='") + monthText(month) + "' then " + column + " end)";
    return sums;
}

}  // namespace

long long sumHundredths(const std::string& text) {
    if (text.empty()) return 0;
    long long hundredths = 0;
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
    return month >= 1 && month <= 12 ? month : 0;
}

std::vector<CounterpartyMonths> counterpartyMonths(SQLTools& session, const std::string& year,
                                                   const std::string& book, const std::string& side,
                                                   const std::string& counterparty, int lastMonth) {
    std::string sql = "select lb9,sum(qmye)" + monthlySums("xzyfk", lastMonth) +
                      monthlySums("xzfk", lastMonth) +
                      ",max(lb6) from B_CYFKB where lb5=" + sqlQuote(year) +
                      " and lb7=" + sqlQuote(book) + " and km1=" + sqlQuote(side);
    if (!counterparty.empty()) sql += " and lb9=" + sqlQuote(counterparty);
    sql += " and lb6<=" + sqlQuote(monthText(lastMonth)) + " group by lb9";

    std::vector<CounterpartyMonths> result;
    const ResultTable table = session.queryTable(sql);
    const size_t columns = 3 + 2 * static_cast<size_t>(lastMonth);
    for (size_t r = 1; r < table.size(); ++r) {
        const TextList& row = table[r];
        if (row.size() < columns) continue;
        CounterpartyMonths c;
        c.name = row[0];
        c.balance = sumHundredths(row[1]);
        c.due.assign(lastMonth + 1, 0);
        c.paid.assign(lastMonth + 1, 0);
        for (int m = 1; m <= lastMonth; ++m) {
            c.due[m] = sumHundredths(row[1 + m]);
            c.paid[m] = sumHundredths(row[1 + lastMonth + m]);
        }
        c.latestMonth = monthNumber(row[columns - 1]);
        result.push_back(std::move(c));
    }
    return result;
}
