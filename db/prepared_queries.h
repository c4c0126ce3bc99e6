#pragma once
// Queries that a route runs many times with different values: each is prepared once per
// attachment and kept, and runs with "?" parameters in a short read-only transaction.
#include <string>
#include <unordered_map>
#include <vector>

#include "db/column_text.h"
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
    // A prepared query with what its preparation tells of its result: the column names and
    // how each column is rendered.
    struct Kept {
        FBAL::Statement statement;
        TextList header;
        std::vector<ColumnKind> kinds;
    };
    Kept& prepared(const FBAL::Database& database, const std::string& sql);

    FBAL::Transaction transaction_;
    std::unordered_map<std::string, Kept> statements_;
};
