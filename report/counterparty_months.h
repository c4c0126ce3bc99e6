#pragma once
// Per counterparty, from one query grouped by month: its balance and what fell due and was paid in
// each month of a year, in hundredths.
#include <map>
#include <string>
#include <vector>

#include "db/text_types.h"

class SQLTools;

struct CounterpartyMonths {
    std::string name;             // empty for lines without a counterparty
    long long balance = 0;        // sum of QMYE of months "00" up to the last month
    std::vector<long long> due;   // XZYFK by month, index 1..last (index 0 unused)
    std::vector<long long> paid;  // XZFK by month, index 1..last (index 0 unused)
    int latestMonth = 0;          // the latest month with a line, 0 for the opening month only
};

// The counterparties of year, book and side (and `counterparty` alone when not empty),
// over months "00" up to `lastMonth` (1..12). The conditions are those of the period index.
std::vector<CounterpartyMonths> counterpartyMonths(SQLTools& session, const std::string& year,
                                                   const std::string& book, const std::string& side,
                                                   const std::string& counterparty, int lastMonth);

// The counterparties of each side (KM1) of year and book, by name; `side` when not empty
// restricts them to that side.
using SideMonths = std::map<std::string, std::vector<CounterpartyMonths>>;
SideMonths counterpartyMonthsBySide(SQLTools& session, const std::string& year,
                                    const std::string& book, const std::string& side,
                                    const std::string& counterparty, int lastMonth);

// A sum as the session renders it, in hundredths; an empty text (no line) is 0.
long long sumHundredths(const std::string& text);

// Hundredths as the result grid writes them: two decimals, thousands grouped.
std::string shownHundredths(long long hundredths);

// "01" .. "12" as 1 .. 12; 0 for anything else.
int monthNumber(const std::string& text);
