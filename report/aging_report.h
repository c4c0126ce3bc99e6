#pragma once
// The ageing of the open balances of a year, book and side as of a month: one row per
// counterparty whose balance is not zero, in descending balance, and the totals.
#include <string>
#include <vector>

#include "db/text_types.h"
#include "report/aging.h"

class SQLTools;

struct AgingRow {
    std::string name;
    AgedBalance aged;
};

struct AgingTable {
    TextList captions;           // one per bucket
    std::string advanceCaption;  // 预付 or 预收
    std::vector<AgingRow> rows;
    AgedBalance totals;
};

// From the fields LB5 (year), LB6 (as-of month), LB7 (book), KM1 (side), LB9 (one
// counterparty or empty) and ZL (edges). False, with a message for the user, when a field
// is missing or ZL is not a rising list of positive whole numbers.
bool buildAgingTable(SQLTools& session, const FieldMap& fields, AgingTable& table,
                     std::string& message);

// The table for the page's element `main`.
std::string agingTableHtml(const AgingTable& table);

// The table as rows of the export template (mb.htm), closing its body.
std::string agingSpreadsheetBody(const AgingTable& table);
