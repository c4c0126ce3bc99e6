#include "ledger/period_lock.h"

#include "db/amount.h"
#include "db/sql_quote.h"
#include "db/sql_tools.h"

namespace {

// The greatest SH of the lines selected by `lines` ("select 1 from B_CYFKB p where ...") is
// "是" exactly when some line holds "是" and none holds a greater text. Asked that way the
// engine stops at the first audited line instead of reading every line of the period.
std::string auditedExpression(const std::string& lines) {
    return "exists(" + lines + " and p.sh='是') and not exists(" + lines + " and p.sh>'是')";
}

std::string auditedQuery(const std::string& condition) {
    return "select iif(" + auditedExpression("select 1 from B_CYFKB p where " + condition) +
           ",'是','') from rdb$database";
}

}  // namespace

const char kBusyYearMessage[] = "另一位用户正在修改同一年份的数据，请稍后再试。";

bool committedOrBusy(WriteOutcome outcome, std::string& refusal) {
    refusal = outcome == WriteOutcome::busy ? kBusyYearMessage : "";
    return outcome == WriteOutcome::committed;
}

std::string periodCondition(const std::string& year, const std::string& month,
                            const std::string& book, const std::string& side) {
    return "lb5=" + sqlQuote(year) + " and lb6=" + sqlQuote(month) + " and lb7=" + sqlQuote(book) +
           " and km1=" + sqlQuote(side);
}

bool isPeriodLocked(SQLTools& session, const std::string& year, const std::string& month,
                    const std::string& book, const std::string& side) {
    return session.queryValue(auditedQuery(periodCondition(year, month, book, side))) == "是";
}

bool isPeriodLocked(WriteSteps& steps, const std::string& year, const std::string& month,
                    const std::string& book, const std::string& side) {
    // The period is named twice: once among audited lines, once among lines marked otherwise.
    static const std::string query = auditedQuery("lb5=? and lb6=? and lb7=? and km1=?");
    return steps.value(query, {year, month, book, side, year, month, book, side}) == "是";
}

bool isOpeningPeriodLocked(WriteSteps& steps, const std::string& year) {
    return steps.value(auditedQuery("lb5=" + sqlQuote(year) + " and lb6='00'")) == "是";
}

std::string writableLineCondition(const std::string& line) {
    const std::string samePeriod = "select 1 from B_CYFKB p where p.lb5=" + line +
                                   ".lb5 and p.lb6=" + line + ".lb6 and p.lb7=" + line +
                                   ".lb7 and p.km1=" + line + ".km1";
    return "coalesce(" + line + ".sh,'?')='?' and not (" + auditedExpression(samePeriod) + ")";
}

namespace {

// The value the engine stores for an entered amount; a text it cannot store counts as 0.
ExactHundredths storedAmount(const FieldMap& fields, const std::string& name) {
    ExactHundredths value = 0;
    storedHundredths(fieldOf(fields, name), value);
    return value;
}

}  // namespace

void deriveBalances(FieldMap& fields) {
    const ExactHundredths paid = storedAmount(fields, "XZFK");
    const ExactHundredths balance =
        storedAmount(fields, "SNYE") + storedAmount(fields, "XZYFK") - paid;
    fields["QMYE"] = hundredthsText(balance);
    const ExactHundredths discount = storedAmount(fields, "FKZL");
    fields["SFJE"] = hundredthsText(discount == 0 ? paid : discountedHundredths(paid, discount));
}
