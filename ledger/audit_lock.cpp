// Audit lock and unlock of one booking period (year, month, book, side).
#include <string>

#include "db/sql_tools.h"
#include "ledger/period_lock.h"
#include "ledger/qzfk.h"

namespace {

std::string periodOf(const FieldMap& fields) {
    return periodCondition(fieldOf(fields, "LB5"), fieldOf(fields, "LB6"), fieldOf(fields, "LB7"),
                           fieldOf(fields, "KM1"));
}

}  // namespace

bool QzFk::sh(const FieldMap& fields) {
    return session_.executeSql("update B_CYFKB set sh='是' where " + periodOf(fields));
}

bool QzFk::resh(const FieldMap& fields) {
    return session_.executeSql("update B_CYFKB set sh=null where " + periodOf(fields));
}
