#pragma once
// The ledger bean: entry, list and sums, audit lock, carry-forward, import, query.
#include <string>

#include "db/text_types.h"

class SQLTools;
class PagedGrids;
struct GridQuery;

class QzFk {
  public:
    QzFk(SQLTools& session, std::string programFolder)
        : session_(session), programFolder_(std::move(programFolder)) {}

    // Entry page (qz_input.htm). add, update and del check the period lock in the same
    // transaction as their write, and change nothing in an audited period.

    // add: stores a new line with derived fields (DW1, QMYE, SFJE) under a new
    // key, left in newKey (empty when refused).
    bool add(FieldMap fields, std::string& newKey);
    // update: replaces the line keyed DM by the page's fields, keeping the key; false when
    // that line is gone or audited.
    bool update(FieldMap fields);
    // del: deletes the line keyed LIST; false with `refusal` telling why (audited, gone,
    // refused by the engine), empty on success.
    bool del(const FieldMap& fields, std::string& refusal);
    // search: the line keyed LIST as "|"-separated values in the page's field order.
    std::string search(const FieldMap& fields);
    // getList: the <select> of the lines of one period and counterparty (LB5, LB6, LB7,
    // KM1, LB9 where given), unwrapped.
    std::string getList(const FieldMap& fields);
    // getSum: the five running sums of one counterparty up to month LB6 (brought forward,
    // newly due, both together, paid, closing balance); LB8 narrows to a project.
    TextList getSum(const FieldMap& fields);

    // sh: audits (locks) the period LB5, LB6, LB7, KM1.
    bool sh(const FieldMap& fields);
    // resh: lifts the audit of that period.
    bool resh(const FieldMap& fields);
    // kn: carries year LB5 - 1 into LB5: the open opening lines (month 00) of LB5 are
    // replaced by the closing balances of the year before; false when LB5's opening month is
    // audited or the year before has no line.
    bool kn(const FieldMap& fields);

    // insertPL: imports the ledger lines of workbook EFile_Path (checked whole first, then
    // written in one transaction); answers the message table's HTML.
    std::string insertPL(const FieldMap& fields);
    // insertPL2: adds the payees (LB9) of workbook EFile_Path that the list lacks; false
    // with `why` set when the workbook holds no name at all.
    bool insertPL2(const FieldMap& fields, std::string* why = nullptr);

    // select: the detail query of the query page's criteria, as grid HTML.
    std::string select(const FieldMap& fields);
    // sum: the query page's criteria grouped by its chosen columns, with the sums.
    std::string sum(const FieldMap& fields);
    // select and sum; a result of many rows is kept in `grids` and shown a block at a time.
    // The statement built is kept in lastStatement() (for the export).
    std::string select(const FieldMap& fields, PagedGrids* grids);
    std::string sum(const FieldMap& fields, PagedGrids* grids);
    const std::string& lastStatement() const { return statement_; }
    // Why the last add, update, sh, resh or kn was refused, beyond what its page says
    // itself: another user writing the same year. Empty after any other answer.
    const std::string& refusal() const { return refusal_; }

  private:
    std::string grid(const GridQuery& query, PagedGrids* grids);
    bool markPeriod(const FieldMap& fields, const char* action, const std::string& mark);

    SQLTools& session_;
    std::string programFolder_;
    std::string statement_;
    std::string refusal_;
};
