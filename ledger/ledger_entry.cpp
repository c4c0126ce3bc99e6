// Entry of one ledger line: add, update, delete and the detail text of a line.
#include <string>

#include "db/data_dictionary.h"
#include "db/sql_quote.h"
#include "db/sql_tools.h"
#include "ledger/ledger_common.h"
#include "ledger/period_lock.h"
#include "ledger/qzfk.h"

namespace {

bool periodLocked(SQLTools& session, const FieldMap& fields) {
    return isPeriodLocked(session, fieldOf(fields, "LB5"), fieldOf(fields, "LB6"),
                          fieldOf(fields, "LB7"), fieldOf(fields, "KM1"));
}

// The audit mark is set only by the lock routes, never from a page.
std::string lineInsert(SQLTools& session, FieldMap fields) {
    fields.erase("SH");
    return insertSql(session, "B_CYFKB", fields);
}

// Deletes the line with this key unless it is audited.
std::string openLineDelete(const std::string& key) {
    return "delete from B_CYFKB where dm=" + sqlQuote(key) + " and coalesce(sh,'?')='?'";
}

}  // namespace

bool QzFk::add(FieldMap fields, std::string& newKey) {
    newKey.clear();
    if (periodLocked(session_, fields)) return false;
    const std::string key = enteredLineKey(fields);
    fields["DM"] = key;
    deriveEntryFields(session_, fields);
    // The page appends the key to its list only on success: a refused line hands back none.
    if (!session_.executeSql(lineInsert(session_, fields))) return false;
    newKey = key;
    return true;
}

bool QzFk::update(FieldMap fields) {
    if (periodLocked(session_, fields)) return false;
    deriveEntryFields(session_, fields);
    TextList statements;
    const std::string key = fieldOf(fields, "DM");
    if (!key.empty()) statements.push_back(openLineDelete(key));
    statements.push_back(lineInsert(session_, fields));
    return session_.executeBatch(std::move(statements));
}

bool QzFk::del(const FieldMap& fields) {
    return session_.executeSql(openLineDelete(fieldOf(fields, "LIST")));
}

std::string QzFk::search(const FieldMap& fields) {
    return session_.queryRowText(
        "select lb5,lb6,lb7,km2,lb9,lb8,dw2,lb1,lb2,lb3,lb4,HTJE,JSJE,XZYFK,XZFK,FKRQ,FKZL,BZ,DM "
        "from B_CYFKB where dm=" +
            sqlQuote(fieldOf(fields, "LIST")),
        ",FKRQ,LB5,LB6,");
}
