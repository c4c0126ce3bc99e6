#include "db/sql_tools.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <unordered_set>

#include "db/amount.h"
#include "db/change_record.h"
#include "db/column_text.h"
#include "db/fbal.h"
#include "db/html_escape.h"
#include "db/kept_statements.h"
#include "db/line_key.h"
#include "db/log.h"
#include "db/prepared_queries.h"
#include "db/sql_call.h"
#include "db/year_guard.h"

namespace {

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

std::string hostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

}  // namespace

// How long a write waits for rows another writer holds before it ends as busy.
constexpr int kDefaultLockTimeoutSeconds = 6;

struct SQLTools::State {
    std::string programFolder;
    DatabaseLocation location;
    int lockTimeoutSeconds = kDefaultLockTimeoutSeconds;
    FBAL::Database database;
    FBAL::Transaction transaction;
    FBAL::Statement statement;
    PreparedQueries prepared;
    KeptStatements kept;
    std::unordered_map<std::string, ResultTable> unchanging;  // queryUnchanging's answers
    Log log;
    ChangeAuthor author;
};

namespace {

// The engine's code for a change refused in a read-only transaction.
constexpr int kReadOnlyTransaction = 335544361;

// A query runs in a read-only transaction (same snapshot, but cheaper to start and to
// commit on a database with forced writes). A statement that turns out to change
// something (a locking select, a procedure) is refused there by the engine before any
// change, and runs again as every other call does, in a write transaction. `work` starts
// its results afresh on each run.
template <class Work>
void runQuery(const FBAL::Database& database, FBAL::Transaction& transaction,
              FBAL::Statement& statement, int lockTimeoutSeconds, Work work) {
    try {
        Call call(database, transaction, statement, 0, FBAL::amRead);
        work(call);
        return;
    } catch (const FBAL::SQLException& error) {
        if (error.EngineCode() != kReadOnlyTransaction) throw;
    }
    Call call(database, transaction, statement, lockTimeoutSeconds);
    work(call);
}

}  // namespace

SQLTools::SQLTools() : SQLTools(std::filesystem::current_path().string()) {}

SQLTools::SQLTools(const std::string& programFolder)
    : SQLTools(programFolder, configuredLocation(withoutTrailingSlash(programFolder))) {}

SQLTools::SQLTools(const std::string& programFolder, const DatabaseLocation& location)
    : state_(std::make_unique<State>()) {
    state_->programFolder = withoutTrailingSlash(programFolder);
    state_->location = location;
    state_->author.workstation = hostName();
    attach();
}

SQLTools::~SQLTools() {
    state_->prepared.reset();
    state_->kept.reset();
    state_->unchanging.clear();
    state_->statement.clear();
    state_->transaction.clear();
    state_->database.clear();  // the last reference disconnects
}

const std::string& SQLTools::programFolder() const {
    return state_->programFolder;
}

const DatabaseLocation& SQLTools::location() const {
    return state_->location;
}

std::string SQLTools::databasePath() const {
    return state_->location.path;
}

Log& SQLTools::log() {
    return state_->log;
}

void SQLTools::setChangeUser(const std::string& user) {
    state_->author.user = user;
}

const ChangeAuthor& SQLTools::changeAuthor() const {
    return state_->author;
}

void SQLTools::setChangesRecorded(bool recorded) {
    state_->author.recorded = recorded;
}

void SQLTools::detach() {
    state_->prepared.reset();
    state_->kept.reset();
    state_->unchanging.clear();
    state_->statement.clear();
    state_->transaction.clear();
    if (state_->database) state_->database->Disconnect();
    state_->database.clear();
}

void SQLTools::attach() {
    const DatabaseLocation& where = state_->location;
    FBAL::Database database =
        FBAL::DatabaseFactory(where.server, where.path, where.user, where.password);
    database->Connect();
    // An older file (or a restored older backup) gets the sequence of the line keys.
    ensureLineKeySequence(database);
    // And the record of changes.
    ensureChangeRecord(database);
    // And the guards of the ledger's years.
    ensureYearGuards(database);
    state_->prepared.reset();
    state_->kept.reset();
    state_->unchanging.clear();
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
        runQuery(state_->database, state_->transaction, state_->statement,
                 state_->lockTimeoutSeconds, [&](Call& call) {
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
        runQuery(state_->database, state_->transaction, state_->statement,
                 state_->lockTimeoutSeconds, [&](Call& call) {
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
        runQuery(state_->database, state_->transaction, state_->statement,
                 state_->lockTimeoutSeconds, [&](Call& call) {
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

ResultTable SQLTools::queryUnchanging(const std::string& sql, const TextList& parameters) {
    std::string key = sql;
    for (const std::string& parameter : parameters) key += '\n' + parameter;
    auto kept = state_->unchanging.find(key);
    if (kept != state_->unchanging.end()) return kept->second;
    ResultTable table = queryPrepared(sql, parameters);
    if (!table.empty()) state_->unchanging.emplace(std::move(key), table);
    return table;
}

TextList SQLTools::queryDistinct(const std::string& sql) {
    TextList values{std::string()};
    try {
        runQuery(state_->database, state_->transaction, state_->statement,
                 state_->lockTimeoutSeconds, [&](Call& call) {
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
        Call call(state_->database, state_->transaction, state_->statement,
                  state_->lockTimeoutSeconds);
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
    return write(work) == WriteOutcome::committed;
}

WriteOutcome SQLTools::write(const std::function<bool(WriteSteps&)>& work) {
    try {
        Call call(state_->database, state_->transaction, state_->statement,
                  state_->lockTimeoutSeconds);
        CallSteps steps(call.statement(), state_->lockTimeoutSeconds,
                        {state_->database, state_->transaction, state_->kept}, state_->author);
        if (!work(steps)) return WriteOutcome::refused;
        call.commit();
        return WriteOutcome::committed;
    } catch (const FBAL::SQLException& error) {
        // Another writer in the way is no fault of the work: it is told, not logged.
        if (error.IsConflict()) return WriteOutcome::busy;
        state_->log.write(kBatchFailureTitle, error.FullText());
        return WriteOutcome::failed;
    } catch (const FBAL::Exception& error) {
        state_->log.write(kBatchFailureTitle, error.FullText());
        return WriteOutcome::failed;
    } catch (const std::exception& error) {
        state_->log.write(kBatchFailureTitle, error.what());
        return WriteOutcome::failed;
    }
}

void SQLTools::setLockTimeout(int seconds) {
    if (seconds > 0) state_->lockTimeoutSeconds = seconds;
}

bool SQLTools::executeWithBlob(const std::string& sql, const std::string& text) {
    try {
        Call call(state_->database, state_->transaction, state_->statement,
                  state_->lockTimeoutSeconds);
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
