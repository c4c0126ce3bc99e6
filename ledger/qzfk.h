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

    // Entry (qz_input.htm). add leaves the new key in newKey (empty when refused); del
    // answers true only when it deleted the line, else leaves in `refusal` why not.
    bool add(FieldMap fields, std::string& newKey);
    bool update(FieldMap fields);
    bool del(const FieldMap& fields, std::string& refusal);
    std::string search(const FieldMap& fields);
    // List HTML (unwrapped) and the five running sums.
    std::string getList(const FieldMap& fields);
    TextList getSum(const FieldMap& fields);
    // Audit lock and carry-forward.
    bool sh(const FieldMap& fields);
    bool resh(const FieldMap& fields);
    bool kn(const FieldMap& fields);
    // Import of ledger rows (message table HTML) and of payees.
    std::string insertPL(const FieldMap& fields);
    // False with `why` set when the workbook holds no name at all.
    bool insertPL2(const FieldMap& fields, std::string* why = nullptr);
    // Detail query and grouped summary: grid HTML; the statement is kept in lastStatement().
    std::string select(const FieldMap& fields);
    std::string sum(const FieldMap& fields);
    // The same; a result of many rows is kept in `grids` and shown a block at a time.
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
