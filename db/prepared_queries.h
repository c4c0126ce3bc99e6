#pragma once
// Queries that a route runs many times with different values: each is prepared once per
// attachment and kept, and runs with "?" parameters in a short read-only transaction.
#include <string>
#include <unordered_map>

#include "db/fbal_database.h"
#include "db/fbal_statement.h"
#include "db/fbal_transaction.h"
#include "db/text_types.h"

class PreparedQueries {
  public:
    // Forgets every kept statement (before the attachment ends or after it is renewed).
    void reset();
    // The rows of `sql` with its parameters set to `parameters` in order (texts as they
    // are, an empty one included), rendered as the session renders every result, under a header of
    // the column names. Throws FBAL::Exception when the query fails.
    ResultTable run(const FBAL::Database& database, const std::string& sql,
                    const TextList& parameters);

  private:
    FBAL::IStatement& prepared(const FBAL::Database& database, const std::string& sql);

    FBAL::Transaction transaction_;
    std::unordered_map<std::string, FBAL::Statement> statements_;
};
