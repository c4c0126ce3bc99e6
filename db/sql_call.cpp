#include "db/sql_call.h"

#include <chrono>
#include <vector>

#include "db/column_text.h"

Call::Call(const FBAL::Database& database, FBAL::Transaction& transaction,
           FBAL::Statement& statement, int lockTimeoutSeconds, FBAL::TAM access)
    : transaction_(transaction), statement_(statement) {
    statement_.clear();
    transaction_ =
        access == FBAL::amRead
            ? FBAL::TransactionFactory(database, access, FBAL::ilConcurrency, FBAL::lrWait)
            : FBAL::TransactionFactory(database, access, FBAL::ilReadDirty, FBAL::lrWait, 0,
                                       lockTimeoutSeconds);
    transaction_->Start();
    statement_ = FBAL::StatementFactory(database, transaction_);
}

Call::~Call() {
    if (committed_) return;
    if (statement_) statement_->Close();
    try {
        transaction_->Rollback();
    } catch (const FBAL::Exception&) {
        // The transaction object rolls back again when it is released.
    }
}

void Call::commit() {
    transaction_->Commit();
    committed_ = true;
    statement_->Close();
}

long long CallSteps::execute(const std::string& sql) {
    statement_.Execute(sql);
    return statement_.AffectedRows();
}

std::string CallSteps::value(const std::string& sql) {
    statement_.Execute(sql);
    statement_.Fetch();  // without a row, column 1 keeps its empty (NULL) value
    const std::vector<ColumnKind> kinds = columnKinds(statement_);
    return kinds.empty() ? std::string() : renderedColumn(statement_, 1, kinds[0]);
}

void CallSteps::executeRows(const std::string& preparedSql, const ResultTable& rows) {
    statement_.Prepare(preparedSql);
    for (const TextList& row : rows) {
        // The statement keeps the values of the row before: a shorter row would
        // silently take them over. The first row proves its size complete.
        if (row.size() != rows.front().size())
            throw FBAL::LogicException("SQLTools::executeBatch",
                                       "Every row must give every parameter.");
        for (size_t i = 0; i < row.size(); ++i) {
            if (row[i].empty())
                statement_.SetNull(static_cast<int>(i) + 1);
            else
                statement_.Set(static_cast<int>(i) + 1, row[i]);
        }
        statement_.Execute();
    }
}

// A waiting update that finds the rows changed by a writer that has just committed fails
// as a conflict; run again, it reads the committed rows and takes them. Every run waits
// for the lock timeout at most, and no run starts once that time has passed.
long long CallSteps::executeWhenFree(const std::string& sql) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(lockTimeoutSeconds_);
    for (;;) {
        try {
            return execute(sql);
        } catch (const FBAL::SQLException& error) {
            if (!error.IsConflict() || std::chrono::steady_clock::now() >= deadline) throw;
        }
    }
}
