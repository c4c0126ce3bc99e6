/*
 * Keeps one prepared statement per SQL text in a map. prepared either finds the text's statement
 * and moves it into the given transaction, or prepares a new one. execute then binds the
 * parameters by position and runs it. Once kMostKept texts are held, the whole map is dropped at
 * once before a new one is added. Any failure while preparing, binding or executing erases that
 * text's entry, so its next run prepares it afresh.
 */
#include "db/kept_statements.h"

#include "db/fbal_exception.h"

namespace {

// A route's few kinds of statements: more distinct texts than this means the texts carry
// values, and the kept statements are given up rather than kept without bound.
constexpr size_t kMostKept = 64;

}  // namespace

FBAL::IStatement& KeptStatements::prepared(const FBAL::Database& database,
                                           const FBAL::Transaction& transaction,
                                           const std::string& sql) {
    auto kept = statements_.find(sql);
    if (kept != statements_.end()) {
        kept->second->UseTransaction(transaction);
        return *kept->second;
    }
    if (statements_.size() >= kMostKept) statements_.clear();
    FBAL::Statement statement = FBAL::StatementFactory(database, transaction);
    statement->Prepare(sql);
    return *statements_.emplace(sql, std::move(statement)).first->second;
}

FBAL::IStatement& KeptStatements::execute(const FBAL::Database& database,
                                          const FBAL::Transaction& transaction,
                                          const std::string& sql, const TextList& parameters) {
    try {
        FBAL::IStatement& statement = prepared(database, transaction, sql);
        for (size_t i = 0; i < parameters.size(); ++i) {
            const int column = static_cast<int>(i) + 1;
            // An empty text is bound as NULL: with ["", "5"], parameter 1 is NULL and parameter 2
            // is "5".
            if (parameters[i].empty())
                statement.SetNull(column);
            else
                statement.Set(column, parameters[i]);
        }
        statement.Execute();
        return statement;
    } catch (const FBAL::Exception&) {
        statements_.erase(sql);
        throw;
    }
}
