#include "ledger/period_lock.h"

#include "db/amount.h"
#include "db/sql_quote.h"
#include "db/sql_tools.h"

namespace {

// The greatest SH of the lines matching `condition` is "是" exactly when some line holds
// "是" and none holds a greater text. Asked that way the engine stops at the first
// audited line instead of reading every line of the period.
bool greatestMarkIsAudited(SQLTools& session, const std::string& condition) {
    const std::string lines = "select 1 from B_CYFKB where " + condition;
    return session.queryValue("select iif(exists(" + lines + " and sh='是') and not exists(" +
                              lines + " and sh>'是'),'是','') from rdb$database") == "是";
}

}  // namespace

std::string periodCondition(const std::string& year, const std::string& month,
                            const std::string& book, const std::string& side) {
    return "lb5=" + sqlQuote(year) + " and lb6=" + sqlQuote(month) + " and lb7=" + sqlQuote(book) +
           " and km1=" + sqlQuote(side);
}

bool isPeriodLocked(SQLTools& session, const std::string& year, const std::string& month,
                    const std::string& book, const std::string& side) {
    return greatestMarkIsAudited(session, periodCondition(year, month, book, side));
}

bool isOpeningPeriodLocked(SQLTools& session, const std::string& year) {
    return greatestMarkIsAudited(session, "lb5=" + sqlQuote(year) + " and lb6='00'");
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
