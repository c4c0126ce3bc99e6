// Entry of one ledger line: add, update, delete and the detail text of a line.
#include <string>

#include "db/change_record.h"
#include "db/data_dictionary.h"
#include "db/line_key.h"
#include "db/sql_quote.h"
#include "db/sql_tools.h"
#include "db/year_guard.h"
#include "ledger/ledger_common.h"
#include "ledger/line_change.h"
#include "ledger/line_record.h"
#include "ledger/period_lock.h"
#include "ledger/qzfk.h"

namespace {

// The year of the line a key names, empty when there is none.
std::string keyedLineYear(WriteSteps& steps, const std::string& key) {
    return steps.value("select first 1 lb5 from B_CYFKB where dm=? order by rdb$db_key", {key});
}

bool periodLocked(WriteSteps& steps, const FieldMap& fields) {
    return isPeriodLocked(steps, fieldOf(fields, "LB5"), fieldOf(fields, "LB6"),
                          fieldOf(fields, "LB7"), fieldOf(fields, "KM1"));
}

// The audit mark is set only by the lock routes, never from a page.
ParameterizedInsert lineInsert(const NameMap& types, FieldMap fields) {
    fields.erase("SH");
    return parameterizedInsert(types, "B_CYFKB", fields);
}

// Deletes the line a key names (its one parameter) unless it or its booking period is
// audited. Older keys were not unique: among lines sharing one, it is the first the engine
// stored, which is also the line whose detail `search` shows.
const std::string& writableLineDelete() {
    static const std::string sql =
        "delete from B_CYFKB d where d.rdb$db_key=(select first 1 k.rdb$db_key from B_CYFKB k "
        "where k.dm=? order by k.rdb$db_key) and " +
        writableLineCondition("d");
    return sql;
}

const char kAuditedLine[] = "这条记录所在月份的数据已经审核，不能删除。";
const char kMissingLine[] = "这条记录已经不存在，请重新查找。";
const char kRefusedDelete[] = "数据库未能删除这条记录。";

}  // namespace

bool QzFk::add(FieldMap fields, std::string& newKey) {
    newKey.clear();
    deriveEntryFields(session_, fields);
    const NameMap types = fieldTypes(session_, "B_CYFKB");
    std::string key;
    const WriteOutcome outcome = session_.write([&](WriteSteps& steps) {
        claimYearGuards(steps, {fieldOf(fields, "LB5")});
        if (periodLocked(steps, fields)) return false;
        key = reserveLineKeys(steps, 1).front();
        fields["DM"] = key;
        const ParameterizedInsert insert = lineInsert(types, fields);
        return steps.execute(insert.sql, insert.parameters) == 1 &&
               LineChange(steps, change_action::kAdd, key, false).record();
    });
    // The page appends the key to its list only on success: a refused line hands back none.
    const bool stored = committedOrBusy(outcome, refusal_);
    if (stored) newKey = key;
    return stored;
}

// The line keeps its key. Nothing is written unless the line the key names was deleted:
// an audited line, or one in an audited period, is never copied elsewhere, and a key that
// names no line adds none.
bool QzFk::update(FieldMap fields) {
    refusal_.clear();
    const std::string key = fieldOf(fields, "DM");
    if (key.empty()) return false;
    deriveEntryFields(session_, fields);
    const ParameterizedInsert insert = lineInsert(fieldTypes(session_, "B_CYFKB"), fields);
    const WriteOutcome outcome = session_.write([&](WriteSteps& steps) {
        claimYearGuards(steps, {fieldOf(fields, "LB5"), keyedLineYear(steps, key)});
        if (periodLocked(steps, fields)) return false;
        LineChange change(steps, change_action::kUpdate, key);
        return steps.execute(writableLineDelete(), {key}) == 1 &&
               steps.execute(insert.sql, insert.parameters) == 1 && change.record();
    });
    return committedOrBusy(outcome, refusal_);
}

bool QzFk::del(const FieldMap& fields, std::string& refusal) {
    const std::string key = fieldOf(fields, "LIST");
    refusal = kRefusedDelete;
    const WriteOutcome outcome = session_.write([&](WriteSteps& steps) {
        claimYearGuards(steps, {keyedLineYear(steps, key)});
        LineChange change(steps, change_action::kDelete, key);
        if (steps.execute(writableLineDelete(), {key}) == 1) return change.record();
        const bool present = steps.value("select count(*) from B_CYFKB where dm=?", {key}) != "0";
        refusal = present ? kAuditedLine : kMissingLine;
        return false;
    });
    if (outcome == WriteOutcome::committed) refusal.clear();
    if (outcome == WriteOutcome::busy) refusal = kBusyYearMessage;
    return outcome == WriteOutcome::committed;
}

std::string QzFk::search(const FieldMap& fields) {
    const ResultTable table = session_.queryPrepared(
        "select lb5,lb6,lb7,km2,lb9,lb8,dw2,lb1,lb2,lb3,lb4,HTJE,JSJE,XZYFK,XZFK,FKRQ,FKZL,BZ,DM "
        "from B_CYFKB where dm=? order by rdb$db_key rows 1",
        {fieldOf(fields, "LIST")});
    return lineRecord(table);
}
