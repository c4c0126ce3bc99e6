#pragma once
// The overview of a year and book: for each side its outstanding balance, what fell due
// and was paid in each month, the ten largest balances and the ageing of the balances, as
// JSON for the page to draw. Amounts are exact decimal texts ("1234.56").
#include <string>

class SQLTools;

std::string overviewJson(SQLTools& session, const std::string& year, const std::string& book);
