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
            : FBAL::TransactionFactory(database, access, FBAL::ilReadDirty, FBAL::lrWait,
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

namespace {

// Column 1 of the first row; without a row, column 1 keeps its empty (NULL) value.
std::string firstValue(FBAL::IStatement& statement) {
    statement.Fetch();
    const std::vector<ColumnKind> kinds = columnKinds(statement);
    return kinds.empty() ? std::string() : renderedColumn(statement, 1, kinds[0]);
}

}  // namespace

std::string CallSteps::value(const std::string& sql) {
    statement_.Execute(sql);
    return firstValue(statement_);
}

long long CallSteps::execute(const std::string& sql, const TextList& parameters) {
    return kept_.statements.execute(kept_.database, kept_.transaction, sql, parameters)
        .AffectedRows();
}

std::string CallSteps::value(const std::string& sql, const TextList& parameters) {
    FBAL::IStatement& statement =
        kept_.statements.execute(kept_.database, kept_.transaction, sql, parameters);
    std::string first = firstValue(statement);
    while (statement.Fetch()) {
    }  // read to the end, so the kept statement's cursor is closed before the commit
    return first;
}

TextList CallSteps::row(const std::string& sql) {
    statement_.Execute(sql);
    if (!statement_.Fetch()) return {};
    return renderedRow(statement_, columnKinds(statement_));
}

TextList CallSteps::row(const std::string& sql, const TextList& parameters) {
    FBAL::IStatement& statement =
        kept_.statements.execute(kept_.database, kept_.transaction, sql, parameters);
    if (!statement.Fetch()) return {};
    TextList first = renderedRow(statement, columnKinds(statement));
    while (statement.Fetch()) {
    }  // read to the end, so the kept statement's cursor is closed before the commit
    return first;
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

namespace {

// A waiting update that finds the rows changed by a writer that has just committed fails
// as a conflict; run again, it reads the committed rows and takes them. Every run waits
// for the lock timeout at most, and no run starts once that time has passed.
template <class Update>
long long whenFree(int lockTimeoutSeconds, Update update) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(lockTimeoutSeconds);
    for (;;) {
        try {
            return update();
        } catch (const FBAL::SQLException& error) {
            if (!error.IsConflict() || std::chrono::steady_clock::now() >= deadline) throw;
        }
    }
}

}  // namespace

long long CallSteps::executeWhenFree(const std::string& sql) {
    return whenFree(lockTimeoutSeconds_, [&] { return execute(sql); });
}

long long CallSteps::executeWhenFree(const std::string& sql, const TextList& parameters) {
    return whenFree(lockTimeoutSeconds_, [&] { return execute(sql, parameters); });
}
