#pragma once
// Statements that write transactions run many times with different values: each is prepared
// once per attachment and kept, and each run moves it into the transaction at hand.
#include <string>
#include <unordered_map>

#include "db/fbal_database.h"
#include "db/fbal_statement.h"
#include "db/fbal_transaction.h"
#include "db/text_types.h"

class KeptStatements {
  public:
    // Forgets every kept statement (before the attachment ends or after it is renewed).
    void reset() { statements_.clear(); }
    // `sql` with its "?" parameters set to `parameters` in order (an empty text is NULL),
    // executed in `transaction`. Throws FBAL::Exception when it fails; the statement is then
    // prepared again on its next run (the tables may have changed).
    FBAL::IStatement& execute(const FBAL::Database& database, const FBAL::Transaction& transaction,
                              const std::string& sql, const TextList& parameters);

  private:
    FBAL::IStatement& prepared(const FBAL::Database& database, const FBAL::Transaction& transaction,
                               const std::string& sql);

    std::unordered_map<std::string, FBAL::Statement> statements_;
};
