#pragma once
// A DSQL statement with its result row and its parameters. Columns count from 1.
#include <string>

#include "db/fbal_database.h"
#include "db/fbal_date.h"
#include "db/fbal_transaction.h"

namespace FBAL {

// Numbers reported by ColumnType.
enum SDT {
    sdArray = 0,
    sdBlob = 1,
    sdDate = 2,
    sdTime = 3,
    sdTimestamp = 4,
    sdString = 5,
    sdSmallint = 6,
    sdInteger = 7,
    sdLargeint = 8,
    sdFloat = 9,
    sdDouble = 10
};

class IStatement {
  public:
    virtual void Prepare(const std::string& sql) = 0;
    // Later executes run in `tr`: a statement stays prepared across the transactions of its
    // attachment (an open cursor is closed first).
    virtual void UseTransaction(const Transaction& tr) = 0;
    virtual void Execute(const std::string& sql) = 0;
    virtual void Execute() = 0;
    virtual bool Fetch() = 0;
    virtual void Close() = 0;
    // Sets parameter `column`; a BLOB parameter receives `value` as a new BLOB.
    virtual void Set(int column, const std::string& value) = 0;
    // Sets parameter `column` to NULL.
    virtual void SetNull(int column) = 0;
    virtual bool IsNull(int column) = 0;
    // Each Get answers true for NULL (target unchanged), else converts into the target.
    virtual bool Get(int column, double& value) = 0;
    virtual bool Get(int column, int& value) = 0;
    virtual bool Get(int column, Date& value) = 0;
    virtual bool Get(int column, std::string& value) = 0;  // a BLOB is read whole
    virtual std::string ColumnName(int column) = 0;        // underlying field, not alias
    virtual int ColumnType(int column) = 0;                // SDT numbers
    virtual int ColumnScale(int column) = 0;               // decimals of a scaled numeric
    virtual int Columns() = 0;
    // Rows inserted, updated or deleted by the last Execute.
    virtual long long AffectedRows() = 0;
    virtual void AddRef() = 0;
    virtual void Release() = 0;

  protected:
    virtual ~IStatement() = default;
};
using Statement = Ref<IStatement>;

Statement StatementFactory(const Database& db, const Transaction& tr);

}  // namespace FBAL
