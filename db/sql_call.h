#pragma once
// One call of the session's helpers: its transaction, and the steps of a write transaction.
#include <string>

#include "db/fbal.h"
#include "db/kept_statements.h"
#include "db/sql_tools.h"

// One helper call is one transaction. It is rolled back unless the call commits, and the
// statement is always closed: no call leaves an open transaction behind.
// A write reads what is committed when each statement runs (read committed, record
// versions) and waits for a row another writer holds, for the lock timeout at most: a
// writer that waited for a guard (WriteSteps::executeWhenFree) then sees what the writer
// before it committed. A query reads one snapshot and never waits for anybody.
class Call {
  public:
    // The session's transaction and statement are replaced, the old ones released.
    Call(const FBAL::Database& database, FBAL::Transaction& transaction, FBAL::Statement& statement,
         int lockTimeoutSeconds, FBAL::TAM access = FBAL::amWrite);
    ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    FBAL::IStatement& statement() { return *statement_; }
    void commit();

  private:
    FBAL::Transaction& transaction_;
    FBAL::Statement& statement_;
    bool committed_ = false;
};

// Where the steps' kept statements run: the attachment, the call's transaction and the
// session's kept statements.
struct KeptContext {
    const FBAL::Database& database;
    const FBAL::Transaction& transaction;
    KeptStatements& statements;
};

// The steps of a write transaction: on the call's one statement, or on kept statements.
class CallSteps final : public WriteSteps {
  public:
    CallSteps(FBAL::IStatement& statement, int lockTimeoutSeconds, KeptContext kept,
              const ChangeAuthor& author)
        : statement_(statement),
          lockTimeoutSeconds_(lockTimeoutSeconds),
          kept_(kept),
          author_(author) {}

    long long execute(const std::string& sql) override;
    std::string value(const std::string& sql) override;
    void executeRows(const std::string& preparedSql, const ResultTable& rows) override;
    long long execute(const std::string& sql, const TextList& parameters) override;
    std::string value(const std::string& sql, const TextList& parameters) override;
    TextList row(const std::string& sql) override;
    TextList row(const std::string& sql, const TextList& parameters) override;
    const ChangeAuthor& author() const override { return author_; }
    long long executeWhenFree(const std::string& sql) override;
    long long executeWhenFree(const std::string& sql, const TextList& parameters) override;

  private:
    FBAL::IStatement& statement_;
    int lockTimeoutSeconds_;
    KeptContext kept_;
    const ChangeAuthor& author_;
};
