#include "ledger/period_lock.h"

#include "db/amount.h"
#include "db/sql_quote.h"
#include "db/sql_tools.h"

bool isPeriodLocked(SQLTools& session, const std::string& year, const std::string& month,
                    const std::string& book, const std::string& side) {
    const std::string locked = session.queryValue(
        "select max(sh) from B_CYFKB where lb5=" + sqlQuote(year) + " and lb6=" +
        sqlQuote(month) + " and lb7=" + sqlQuote(book) + " and km1=" + sqlQuote(side));
    return locked == "是";
}

void deriveBalances(FieldMap& fields) {
    const double balance = parseAmount(fieldOf(fields, "SNYE")) +
                           parseAmount(fieldOf(fields, "XZYFK")) -
                           parseAmount(fieldOf(fields, "XZFK"));
    fields["QMYE"] = formatAmount(balance);
    const double paid = parseAmount(fieldOf(fields, "XZFK"));
    const double discount = parseAmount(fieldOf(fields, "FKZL"));
    fields["SFJE"] = formatAmount(discount == 0 ? paid : paid * (1 - discount / 100));
}
