// Audit lock and unlock of one booking period (year, month, book, side).
#include <string>

#include "db/sql_tools.h"
#include "db/year_guard.h"
#include "ledger/period_lock.h"
#include "ledger/qzfk.h"

namespace {

std::string periodOf(const FieldMap& fields) {
    return periodCondition(fieldOf(fields, "LB5"), fieldOf(fields, "LB6"), fieldOf(fields, "LB7"),
                           fieldOf(fields, "KM1"));
}

}  // namespace

// Marks every line of the period with `mark` (SQL), holding the guard of its year: a writer
// into the period either finished before and its lines are marked, or waits and then finds
// the period audited.
bool QzFk::markPeriod(const FieldMap& fields, const std::string& mark) {
    const WriteOutcome outcome = session_.write([&](WriteSteps& steps) {
        claimYearGuards(steps, {fieldOf(fields, "LB5")});
        steps.execute("update B_CYFKB set sh=" + mark + " where " + periodOf(fields));
        return true;
    });
    return committedOrBusy(outcome, refusal_);
}

bool QzFk::sh(const FieldMap& fields) {
    return markPeriod(fields, "'是'");
}

bool QzFk::resh(const FieldMap& fields) {
    return markPeriod(fields, "null");
}
