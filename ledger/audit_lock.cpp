// Audit lock and unlock of one booking period (year, month, book, side).
#include <string>

#include "db/change_record.h"
#include "db/sql_tools.h"
#include "db/year_guard.h"
#include "ledger/period_lock.h"
#include "ledger/qzfk.h"

namespace {

std::string periodOf(const FieldMap& fields) {
    return periodCondition(fieldOf(fields, "LB5"), fieldOf(fields, "LB6"), fieldOf(fields, "LB7"),
                           fieldOf(fields, "KM1"));
}

// The period as the key of its record of changes.
std::string periodKey(const FieldMap& fields) {
    return fieldOf(fields, "LB5") + "-" + fieldOf(fields, "LB6") + "/" + fieldOf(fields, "LB7") +
           "/" + fieldOf(fields, "KM1");
}

}  // namespace

// Marks every line of the period with `mark` (empty: no mark), holding the guard of its
// year: a writer into the period either finished before and its lines are marked, or
// waits and then finds the period audited. The marking is recorded with the number of lines.
bool QzFk::markPeriod(const FieldMap& fields, const char* action, const std::string& mark) {
    const std::string value = mark.empty() ? "null" : "'" + mark + "'";
    const WriteOutcome outcome = session_.write([&](WriteSteps& steps) {
        claimYearGuards(steps, {fieldOf(fields, "LB5")});
        const long long rows =
            steps.execute("update B_CYFKB set sh=" + value + " where " + periodOf(fields));
        if (rows > 0)
            recordChange(steps, {action,
                                 periodKey(fields),
                                 {},
                                 fieldsText({{"SH", mark}, {"行数", std::to_string(rows)}})});
        return true;
    });
    return committedOrBusy(outcome, refusal_);
}

bool QzFk::sh(const FieldMap& fields) {
    return markPeriod(fields, change_action::kAudit, "是");
}

bool QzFk::resh(const FieldMap& fields) {
    return markPeriod(fields, change_action::kRelease, "");
}
