/*
 * Builds the overview JSON of a year and book. One query fetches every counterparty of both sides
 * over months '00' to '12'. Each side becomes an object with its balance, its due and paid totals
 * for months 1 to 12, its ten largest named balances, its latest month and its ageing by the
 * default edges. Texts stay GBK, and the JSON is assembled as strings, with each amount as a
 * quoted two-decimal text.
 */
#include "report/overview.h"

#include <algorithm>
#include <vector>

#include "db/amount.h"
#include "report/aging.h"
#include "report/counterparty_months.h"

namespace {

// A JSON string of GBK text: quotes, backslashes and control characters escaped, the
// second byte of a double-byte character left alone (it may be a backslash).
std::string jsonString(const std::string& gbk) {
    std::string out = "\"";
    for (size_t i = 0; i < gbk.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(gbk[i]);
        // A lead byte and the byte after it are copied as a pair, so a trail byte of 0x5C is not
        // escaped; a lead byte at the very end falls through as a single character.
        if (c >= 0x81 && c <= 0xFE && i + 1 < gbk.size()) {
            out += gbk.substr(i, 2);
            ++i;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            out += ' ';
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string amount(long long hundredths) {
    return jsonString(hundredthsText(hundredths));
}

std::string amountList(const std::vector<long long>& values) {
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + amount(values[i]);
    return out + "]";
}

std::string textList(const TextList& texts) {
    std::string out = "[";
    for (size_t i = 0; i < texts.size(); ++i) out += (i ? "," : "") + jsonString(texts[i]);
    return out + "]";
}

struct SideTotals {
    long long balance = 0;
    // Index 0 here is month 1, unlike CounterpartyMonths, whose index 0 is unused.
    std::vector<long long> due = std::vector<long long>(12, 0);
    std::vector<long long> paid = std::vector<long long>(12, 0);
    int asOf = 0;
};

SideTotals totalsOf(const std::vector<CounterpartyMonths>& groups) {
    SideTotals t;
    for (const auto& g : groups) {
        t.balance += g.balance;
        for (int m = 1; m <= 12; ++m) {
            // g.due[12] is in range because overviewJson asks for lastMonth 12, which sizes every
            // vector to 13.
            t.due[m - 1] += g.due[m];
            t.paid[m - 1] += g.paid[m];
        }
        // The latest month of any counterparty, unnamed ones included.
        t.asOf = std::max(t.asOf, g.latestMonth);
    }
    return t;
}

// The ten largest balances of named counterparties, largest first.
std::string topTen(std::vector<CounterpartyMonths> groups) {
    // The list is a copy, so the caller's groups keep their unnamed entries.
    groups.erase(std::remove_if(groups.begin(), groups.end(),
                                [](const CounterpartyMonths& g) { return g.name.empty(); }),
                 groups.end());
    const size_t count = std::min<size_t>(10, groups.size());
    std::partial_sort(groups.begin(), groups.begin() + count, groups.end(),
                      [](const CounterpartyMonths& a, const CounterpartyMonths& b) {
                          // Equal balances are ordered by name, so the result does not depend on
                          // the order the query returned.
                          if (a.balance != b.balance) return a.balance > b.balance;
                          return a.name < b.name;
                      });
    std::string out = "[";
    for (size_t i = 0; i < count; ++i)
        out += std::string(i ? "," : "") + "{\"name\":" + jsonString(groups[i].name) +
               ",\"balance\":" + amount(groups[i].balance) + "}";
    return out + "]";
}

// Buckets of the default edges, then the advances, over the named counterparties as of
// the side's latest month.
std::vector<long long> agingTotals(const std::vector<CounterpartyMonths>& groups, int asOf,
                                   const AgingEdges& edges) {
    // edges.size() + 2 slots: the buckets fill from the front, and the last slot holds the
    // advances.
    std::vector<long long> totals(edges.size() + 2, 0);
    for (const auto& g : groups) {
        // Unnamed lines count in the side's balance but not in its ageing.
        if (g.name.empty()) continue;
        const AgedBalance aged = ageBalance(g.balance, g.due, asOf, edges);
        for (size_t i = 0; i < aged.buckets.size(); ++i) totals[i] += aged.buckets[i];
        totals.back() += aged.advance;
    }
    return totals;
}

std::string sideJson(const std::string& side, const std::vector<CounterpartyMonths>& groups) {
    const SideTotals t = totalsOf(groups);
    AgingEdges edges;
    // An empty text gives the default edges.
    parseAgingEdges("", edges);
    TextList captions = agingCaptions(edges);
    // Any side other than 应付 gets the caption 预收.
    captions.push_back(side == "应付" ? "预付" : "预收");
    return "{\"side\":" + jsonString(side) + ",\"balance\":" + amount(t.balance) +
           ",\"due\":" + amountList(t.due) + ",\"paid\":" + amountList(t.paid) +
           ",\"top\":" + topTen(groups) + ",\"asOf\":" + std::to_string(t.asOf) +
           ",\"agingCaptions\":" + textList(captions) +
           ",\"aging\":" + amountList(agingTotals(groups, t.asOf, edges)) + "}";
}

}  // namespace

std::string overviewJson(SQLTools& session, const std::string& year, const std::string& book) {
    // Both sides in one pass over the year's lines of the book.
    SideMonths sides = counterpartyMonthsBySide(session, year, book, "", "", 12);
    return "{\"year\":" + jsonString(year) + ",\"book\":" + jsonString(book) + ",\"sides\":[" +
           sideJson("应付", sides["应付"]) + "," + sideJson("应收", sides["应收"]) + "]}";
}
