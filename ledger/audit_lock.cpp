// Audit lock and unlock of one booking period (year, month, book, side).
#include <string>

#include "db/change_record.h"
#include "db/sql_tools.h"
#include "ledger/period_lock.h"
#include "ledger/qzfk.h"

namespace {

std::string periodOf(const FieldMap& fields) {
    return periodCondition(fieldOf(fields, "LB5"), fieldOf(fields, "LB6"), fieldOf(fields, "LB7"),
                           fieldOf(fields, "KM1"));
}

// The period's mark set (or removed) on its lines, recorded with the period as the key and
// the number of lines marked.
bool setPeriodMark(SQLTools& session, const FieldMap& fields, const char* action,
                   const std::string& mark) {
    const std::string key = fieldOf(fields, "LB5") + "-" + fieldOf(fields, "LB6") + "/" +
                            fieldOf(fields, "LB7") + "/" + fieldOf(fields, "KM1");
    const std::string value = mark.empty() ? "null" : "'" + mark + "'";
    return executeRecorded(
        session, {"update B_CYFKB set sh=" + value + " where " + periodOf(fields)},
        [&](const std::vector<long long>& rows) {
            return ChangeEntry{
                action, key, {}, fieldsText({{"SH", mark}, {"行数", std::to_string(rows[0])}})};
        });
}

}  // namespace

bool QzFk::sh(const FieldMap& fields) {
    return setPeriodMark(session_, fields, change_action::kAudit, "是");
}

bool QzFk::resh(const FieldMap& fields) {
    return setPeriodMark(session_, fields, change_action::kRelease, "");
}
