// Audit lock and unlock of one booking period (year, month, book, side).
#include <string>

#include "db/sql_quote.h"
#include "db/sql_tools.h"
#include "ledger/qzfk.h"

namespace {

std::string periodCondition(const FieldMap& fields) {
    return "lb5=" + sqlQuote(fieldOf(fields, "LB5")) +
           " and lb6=" + sqlQuote(fieldOf(fields, "LB6")) +
           " and lb7=" + sqlQuote(fieldOf(fields, "LB7")) +
           " and km1=" + sqlQuote(fieldOf(fields, "KM1"));
}

}  // namespace

bool QzFk::sh(const FieldMap& fields) {
    return session_.executeSql("update B_CYFKB set sh='是' where " + periodCondition(fields));
}

bool QzFk::resh(const FieldMap& fields) {
    return session_.executeSql("update B_CYFKB set sh=null where " + periodCondition(fields));
}
