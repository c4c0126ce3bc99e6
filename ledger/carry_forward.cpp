// Carry-forward: the previous year's closing balances become opening lines (month "00").
#include <cmath>
#include <cstdio>
#include <string>

#include "db/amount.h"
#include "db/change_record.h"
#include "db/line_key.h"
#include "db/sql_quote.h"
#include "db/sql_tools.h"
#include "db/year_guard.h"
#include "ledger/period_lock.h"
#include "ledger/qzfk.h"

namespace {

// Every classification column: lines that differ in any of them are carried apart.
const char* const kGrouping[] = {"LB7", "KM1", "KM2", "DW1", "DW2", "LB8",
                                 "LB9", "LB1", "LB2", "LB3", "LB4"};

// The year before `year`; a text that is no number gives -1, which has no lines.
std::string previousYear(const std::string& year) {
    const double value = std::trunc(parseAmount(year));
    long long previous = -1;
    if (std::fabs(value) < 1e15) previous = static_cast<long long>(value) - 1;
    char text[32];
    std::snprintf(text, sizeof text, "%lld", previous);
    return text;
}

// One opening line of `year` per group of the previous year whose balance is not zero:
// the classification of the group, its sums of HTJE and JSJE, and its closing balance as
// both XZYFK and QMYE. An empty classification text is carried as none (NULL), as every
// writer of lines stores it. Each line draws its key from the sequence.
std::string carriedLinesInsert(const std::string& year, const std::string& previous) {
    std::string columns, carried, grouped, grouping;
    for (const char* column : kGrouping) {
        const std::string name = column;
        columns += "," + name;
        carried += ",g." + name;
        grouped += ",iif(char_length(" + name + ")=0,null," + name + ") " + name;
        grouping += "," + name;
    }
    return "insert into B_CYFKB (DM,LB5,LB6" + columns + ",HTJE,JSJE,XZYFK,QMYE) select " +
           nextLineKeySql() + "," + sqlQuote(year) + ",'00'" + carried +
           ",g.HTJE,g.JSJE,g.QMYE,g.QMYE from (select " + grouped.substr(1) +
           ",coalesce(sum(htje),0) HTJE,coalesce(sum(jsje),0) JSJE,sum(qmye) QMYE"
           " from B_CYFKB where LB5=" +
           sqlQuote(previous) + " group by " + grouping.substr(1) + " having sum(qmye)<>0) g";
}

// One record for the whole carry-forward: the opening lines it replaced and those it wrote.
ChangeEntry carryForwardEntry(const std::string& year, const std::string& previous,
                              long long removed, long long carried) {
    return {
        change_action::kCarryForward, year,
        fieldsText({{"LB5", year}, {"LB6", "00"}, {"行数", std::to_string(removed)}}),
        fieldsText(
            {{"LB5", year}, {"LB6", "00"}, {"行数", std::to_string(carried)}, {"上年", previous}})};
}

}  // namespace

// The whole carry-forward is one transaction in the engine: the lock check, the removal of
// the open opening lines of the new year and the grouped insert of the new ones. It holds
// the guards of both years, so it sums a previous year that nobody is writing (a writer
// finishes first or waits for it) and replaces opening lines nobody is adding to.
bool QzFk::kn(const FieldMap& fields) {
    const std::string year = fieldOf(fields, "LB5");
    const std::string previous = previousYear(year);
    const WriteOutcome outcome = session_.write([&](WriteSteps& steps) {
        claimYearGuards(steps, {previous, year});
        // An audited opening line of the new year forbids replacing its opening lines.
        if (isOpeningPeriodLocked(steps, year)) return false;
        // A previous year without lines changes nothing.
        if (steps.value("select iif(exists(select 1 from B_CYFKB where LB5=" + sqlQuote(previous) +
                        "),1,0) from rdb$database") != "1")
            return false;
        const long long removed = steps.execute("delete from B_CYFKB where lb5=" + sqlQuote(year) +
                                                " and lb6='00' and coalesce(sh,'?')='?'");
        const long long carried = steps.execute(carriedLinesInsert(year, previous));
        recordChange(steps, carryForwardEntry(year, previous, removed, carried));
        return true;
    });
    return committedOrBusy(outcome, refusal_);
}
