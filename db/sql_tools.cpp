#include "db/sql_tools.h"

#include <cstdio>
#include <filesystem>
#include <unordered_set>

#include "db/amount.h"
#include "db/column_text.h"
#include "db/credentials.h"
#include "db/fbal.h"
#include "db/html_escape.h"
#include "db/line_key.h"
#include "db/log.h"
#include "db/prepared_queries.h"

namespace {

const char kDatabaseFile[] = "/qz.fdb";
const char kBatchFailureTitle[] = "数据库批量操作错误";

std::string trimmedBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// ASCII letters only: the bytes of GBK characters stay as they are.

std::string withoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

}  // namespace

struct SQLTools::State {
    std::string programFolder;
    FBAL::Database database;
    FBAL::Transaction transaction;
    FBAL::Statement statement;
    PreparedQueries prepared;
    Log log;
};

namespace {

// One helper call is one transaction (write, concurrency, wait). It is rolled back
// unless the call commits, and the statement is always closed: no call leaves an
// open transaction behind.
class Call {
  public:
    // The session's transaction and statement are replaced, the old ones released.
    Call(const FBAL::Database& database, FBAL::Transaction& transaction, FBAL::Statement& statement,
         FBAL::TAM access = FBAL::amWrite)
        : transaction_(transaction), statement_(statement) {
        statement_.clear();
        transaction_ =
            FBAL::TransactionFactory(database, access, FBAL::ilConcurrency, FBAL::lrWait);
        transaction_->Start();
        statement_ = FBAL::StatementFactory(database, transaction_);
    }
    ~Call() {
        if (committed_) return;
        if (statement_) statement_->Close();
        try {
            transaction_->Rollback();
        } catch (const FBAL::Exception&) {
            // The transaction object rolls back again when it is released.
        }
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    FBAL::IStatement& statement() { return *statement_; }
    void commit() {
        transaction_->Commit();
        committed_ = true;
        statement_->Close();
    }

  private:
    FBAL::Transaction& transaction_;
    FBAL::Statement& statement_;
    bool committed_ = false;
};

// The steps of a write transaction, all on the call's one statement.
class Steps final : public WriteSteps {
  public:
    explicit Steps(FBAL::IStatement& statement) : statement_(statement) {}

    long long execute(const std::string& sql) override {
        statement_.Execute(sql);
        return statement_.AffectedRows();
    }

    std::string value(const std::string& sql) override {
        statement_.Execute(sql);
        statement_.Fetch();  // without a row, column 1 keeps its empty (NULL) value
        const std::vector<ColumnKind> kinds = columnKinds(statement_);
        return kinds.empty() ? std::string() : renderedColumn(statement_, 1, kinds[0]);
    }

    void executeRows(const std::string& preparedSql, const ResultTable& rows) override {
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

  private:
    FBAL::IStatement& statement_;
};

// The engine's code for a change refused in a read-only transaction.
constexpr int kReadOnlyTransaction = 335544361;

// A query runs in a read-only transaction (same snapshot, but cheaper to start and to
// commit on a database with forced writes). A statement that turns out to change
// something (a locking select, a procedure) is refused there by the engine before any
// change, and runs again as every other call does, in a write transaction. `work` starts
// its results afresh on each run.
template <class Work>
void runQuery(const FBAL::Database& database, FBAL::Transaction& transaction,
              FBAL::Statement& statement, Work work) {
    try {
        Call call(database, transaction, statement, FBAL::amRead);
        work(call);
        return;
    } catch (const FBAL::SQLException& error) {
        if (error.EngineCode() != kReadOnlyTransaction) throw;
    }
    Call call(database, transaction, statement);
    work(call);
}

}  // namespace

SQLTools::SQLTools() : SQLTools(std::filesystem::current_path().string()) {}

SQLTools::SQLTools(const std::string& programFolder) : state_(std::make_unique<State>()) {
    state_->programFolder = withoutTrailingSlash(programFolder);
    attach();
}

SQLTools::~SQLTools() {
    state_->prepared.reset();
    state_->statement.clear();
    state_->transaction.clear();
    state_->database.clear();  // the last reference disconnects
}

const std::string& SQLTools::programFolder() const {
    return state_->programFolder;
}

std::string SQLTools::databasePath() const {
    return state_->programFolder + kDatabaseFile;
}

Log& SQLTools::log() {
    return state_->log;
}

void SQLTools::detach() {
    state_->prepared.reset();
    state_->statement.clear();
    state_->transaction.clear();
    if (state_->database) state_->database->Disconnect();
    state_->database.clear();
}

void SQLTools::attach() {
    FBAL::Database database =
        FBAL::DatabaseFactory("", databasePath(), kDatabaseUser, kDatabasePassword);
    database->Connect();
    // An older file (or a restored older backup) gets the sequence of the line keys.
    ensureLineKeySequence(database);
    state_->prepared.reset();
    state_->statement.clear();
    state_->transaction.clear();
    state_->database = std::move(database);
}

bool SQLTools::attached() const {
    return state_->database && state_->database->Connected();
}

std::string SQLTools::queryValue(const std::string& sql) {
    std::string value;
    try {
        runQuery(state_->database, state_->transaction, state_->statement, [&](Call& call) {
            value.clear();
            FBAL::IStatement& statement = call.statement();
            statement.Execute(sql);
            statement.Fetch();  // without a row, column 1 keeps its empty (NULL) value
            const std::vector<ColumnKind> kinds = columnKinds(statement);
            if (kinds.empty()) return;
            value = renderedColumn(statement, 1, kinds[0]);
            call.commit();
        });
    } catch (const FBAL::Exception&) {
        // A failed query answers the empty value, as a query without a row: the callers
        // show nothing, and only failed writes are worth a log entry.
    }
    return value;
}

ResultTable SQLTools::queryTable(const std::string& sql, const std::string& header) {
    ResultTable table;
    try {
        runQuery(state_->database, state_->transaction, state_->statement, [&](Call& call) {
            table.clear();
            FBAL::IStatement& statement = call.statement();
            statement.Execute(sql);
            const std::vector<ColumnKind> kinds = columnKinds(statement);
            table.push_back(header.empty()
                                ? columnNames(statement)
                                : splitText(asciiUpperCased(trimmedBlanks(header)), ','));
            while (statement.Fetch()) table.push_back(renderedRow(statement, kinds));
            call.commit();
        });
    } catch (const FBAL::Exception&) {
        // The table holds what was read before the failure (nothing when the statement
        // itself failed): the callers show it as the result, and only writes are logged.
    }
    return table;
}

bool SQLTools::forEachRow(const std::string& sql, const std::function<void(const TextList&)>& row) {
    try {
        runQuery(state_->database, state_->transaction, state_->statement, [&](Call& call) {
            FBAL::IStatement& statement = call.statement();
            statement.Execute(sql);
            const std::vector<ColumnKind> kinds = columnKinds(statement);
            while (statement.Fetch()) row(renderedRow(statement, kinds));
            call.commit();
        });
        return true;
    } catch (const FBAL::Exception&) {
        return false;  // the caller decides what a broken-off listing means
    }
}

ResultTable SQLTools::queryPrepared(const std::string& sql, const TextList& parameters) {
    try {
        return state_->prepared.run(state_->database, sql, parameters);
    } catch (const FBAL::Exception&) {
        return {};  // as queryTable: no table when the query failed
    }
}

TextList SQLTools::queryDistinct(const std::string& sql) {
    TextList values{std::string()};
    try {
        runQuery(state_->database, state_->transaction, state_->statement, [&](Call& call) {
            values.assign(1, std::string());
            std::unordered_set<std::string> seen{std::string()};
            FBAL::IStatement& statement = call.statement();
            statement.Execute(sql);
            const std::vector<ColumnKind> kinds = columnKinds(statement);
            while (statement.Fetch()) {
                std::string value = renderedColumn(statement, 1, kinds.at(0));
                if (seen.insert(value).second) values.push_back(std::move(value));
            }
            call.commit();
        });
    } catch (const FBAL::Exception&) {
        // A failed query lists no value beyond the leading empty one, as an empty table does.
    }
    return values;
}

std::string SQLTools::selectList(const std::string& name, const std::string& attributes,
                                 const std::string& sql) {
    const ResultTable table = queryTable(sql, "");
    std::string options;
    options.reserve(2000);
    for (size_t row = 1; row < table.size(); ++row) {
        const TextList& columns = table[row];
        const std::string& text = columns.at(0);
        const std::string& value = columns.size() > 1 ? columns[1] : text;
        options += "<option value='" + htmlEscape(value) + "'>" + htmlEscape(text) + "</option>";
    }
    return "<select name=" + name + attributes + "><option></option>" + options + "</select>";
}

std::string SQLTools::queryRowText(const std::string& sql, const std::string& rawColumns) {
    const ResultTable table = queryTable(sql, "");
    if (table.empty()) return {};
    const TextList& names = table[0];
    std::string text;
    for (size_t column = 0; column < names.size(); ++column) {
        if (column > 0) text += '|';
        if (table.size() == 1) {
            text += '*';
            continue;
        }
        const std::string& value = table[1].at(column);
        if (isAmount(value) && rawColumns.find(names[column]) == std::string::npos) {
            const double number = parseAmount(value);
            text += number == 0 ? std::string() : formatAmount(number);
        } else {
            text += value;
        }
    }
    return text;
}

bool SQLTools::executeSql(const std::string& sql) {
    try {
        Call call(state_->database, state_->transaction, state_->statement);
        call.statement().Execute(sql);
        call.commit();
        return true;
    } catch (const FBAL::Exception&) {
        return false;  // nothing was changed; the caller's page says the change failed
    }
}

bool SQLTools::executeBatch(TextList statements) {
    return executeBatch(std::move(statements), std::string(), ResultTable());
}

bool SQLTools::executeBatch(TextList statements, const std::string& preparedSql,
                            const ResultTable& parameterRows) {
    if (statements.empty() && parameterRows.empty()) return false;
    return inTransaction([&](WriteSteps& steps) {
        for (const std::string& sql : statements) steps.execute(sql);
        if (!parameterRows.empty()) steps.executeRows(preparedSql, parameterRows);
        return true;
    });
}

bool SQLTools::inTransaction(const std::function<bool(WriteSteps&)>& work) {
    try {
        Call call(state_->database, state_->transaction, state_->statement);
        Steps steps(call.statement());
        if (!work(steps)) return false;
        call.commit();
        return true;
    } catch (const FBAL::Exception& error) {
        state_->log.write(kBatchFailureTitle, error.FullText());
        return false;
    } catch (const std::exception& error) {
        state_->log.write(kBatchFailureTitle, error.what());
        return false;
    }
}

bool SQLTools::executeWithBlob(const std::string& sql, const std::string& text) {
    try {
        Call call(state_->database, state_->transaction, state_->statement);
        FBAL::IStatement& statement = call.statement();
        statement.Prepare(sql);
        statement.Set(1, text);
        statement.Execute();
        call.commit();
        return true;
    } catch (const FBAL::Exception&) {
        return false;  // the tree stays as it was stored; the caller's page says so
    }
}

TextList splitText(const std::string& text, char separator) {
    TextList pieces;
    std::string piece;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool last = i + 1 == text.size();
        if (text[i] == separator && !last) {
            pieces.push_back(std::move(piece));
            piece.clear();
            continue;
        }
        piece += text[i];
        if (last) pieces.push_back(std::move(piece));
    }
    return pieces;
}
