#include "db/prepared_queries.h"

#include "db/column_text.h"
#include "db/fbal_exception.h"

namespace {

// A route's few kinds of small queries: more distinct texts than this means the texts
// carry values, and the oldest statements are given up rather than kept without bound.
constexpr size_t kMostKept = 64;

// The SQL code of a parameter that does not fit its column (a text longer than the column).
constexpr int kDoesNotFit = -303;

void setParameters(FBAL::IStatement& statement, const TextList& parameters) {
    for (size_t i = 0; i < parameters.size(); ++i)
        statement.Set(static_cast<int>(i) + 1, parameters[i]);
}

}  // namespace

void PreparedQueries::reset() {
    statements_.clear();
    transaction_.clear();
}

PreparedQueries::Kept& PreparedQueries::prepared(const FBAL::Database& database,
                                                 const std::string& sql) {
    auto kept = statements_.find(sql);
    if (kept != statements_.end()) return kept->second;
    if (statements_.size() >= kMostKept) statements_.clear();
    FBAL::Statement statement = FBAL::StatementFactory(database, transaction_);
    statement->Prepare(sql);
    Kept fresh{statement, columnNames(*statement), columnKinds(*statement)};
    return statements_.emplace(sql, std::move(fresh)).first->second;
}

ResultTable PreparedQueries::run(const FBAL::Database& database, const std::string& sql,
                                 const TextList& parameters) {
    // One kept read-only transaction that reads what is committed when each query runs:
    // the engine counts such a transaction as committed from its start, so keeping it
    // holds back neither writers nor the removal of old record versions.
    if (!transaction_)
        transaction_ = FBAL::TransactionFactory(database, FBAL::amRead, FBAL::ilReadDirty);
    transaction_->Start();
    try {
        Kept& kept = prepared(database, sql);
        FBAL::IStatement& statement = *kept.statement;
        setParameters(statement, parameters);
        ResultTable table{kept.header};
        try {
            statement.Execute();
        } catch (const FBAL::SQLException& error) {
            // A value longer than its column equals no stored value: no row, as a query
            // with the value written into its text finds.
            if (error.SqlCode() != kDoesNotFit) throw;
            return table;
        }
        // Fetched to the end, so the cursor is closed and the statement stays prepared.
        while (statement.Fetch()) table.push_back(renderedRow(statement, kept.kinds));
        return table;
    } catch (const FBAL::Exception&) {
        statements_.erase(sql);  // prepared again next time (the table may have changed)
        throw;
    }
}
