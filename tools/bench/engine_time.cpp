/*
 * Runs SQL on one database connection that EngineClock opens on construction and closes on
 * destruction, so the timings cover the engine's work and not connection setup. The one-shot
 * methods each start, use and commit their own transaction. PreparedQuery and PreparedWrites
 * prepare their statements once on that connection and reuse them on every run.
 */
#include "tools/bench/engine_time.h"

#include "db/credentials.h"

EngineClock::EngineClock(const std::string& databaseFile)
    : db_(FBAL::DatabaseFactory("", databaseFile, kDatabaseUser, kDatabasePassword)) {
    db_->Connect();
}

EngineClock::~EngineClock() {
    db_->Disconnect();
}

namespace {

// Every value of every row is taken out, as any user of the result must.
long readAll(FBAL::IStatement& st) {
    // A statement with no result columns is not fetched and counts 0 rows. Otherwise every value
    // is read into one reused string, so the timed fetch does real work.
    const int columns = st.Columns();
    std::string value;
    long rows = 0;
    if (columns > 0)
        for (; st.Fetch(); ++rows)
            for (int c = 1; c <= columns; ++c) st.Get(c, value);
    return rows;
}

// Read access at dirty-read isolation, shared by runQueries and PreparedQuery.
FBAL::Transaction readOnly(const FBAL::Database& db) {
    return FBAL::TransactionFactory(db, FBAL::amRead, FBAL::ilReadDirty);
}

}  // namespace

void EngineClock::runQueries(const TextList& queries) {
    auto tr = readOnly(db_);
    tr->Start();
    for (const auto& sql : queries) {
        auto st = FBAL::StatementFactory(db_, tr);
        st->Execute(sql);
        readAll(*st);
        st->Close();
    }
    tr->Commit();
}

void EngineClock::execute(const std::string& sql) {
    auto tr = FBAL::TransactionFactory(db_);
    tr->Start();
    auto st = FBAL::StatementFactory(db_, tr);
    st->Execute(sql);
    st->Close();
    tr->Commit();
}

EngineClock::PreparedQuery::PreparedQuery(EngineClock& clock, const std::string& sql)
    : tr_(readOnly(clock.db_)) {
    tr_->Start();
    st_ = FBAL::StatementFactory(clock.db_, tr_);
    st_->Prepare(sql);
}

EngineClock::PreparedQuery::~PreparedQuery() {
    st_.clear();
    tr_->Commit();
}

long EngineClock::PreparedQuery::run(const TextList& parameters) {
    // Parameters bind by position from 1, so parameters[0] fills the first placeholder.
    for (std::size_t i = 0; i < parameters.size(); ++i) st_->Set(int(i) + 1, parameters[i]);
    st_->Execute();
    const long rows = readAll(*st_);
    tr_->CommitRetain();  // ends the work; the prepared statement stays
    return rows;
}

void EngineClock::insertRows(const std::string& insertWithParameters, const ResultTable& rows) {
    auto tr = FBAL::TransactionFactory(db_);
    tr->Start();
    auto st = FBAL::StatementFactory(db_, tr);
    st->Prepare(insertWithParameters);
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            // An empty text binds NULL, so an empty string can never be stored this way.
            if (row[i].empty())
                st->SetNull(int(i) + 1);
            else
                st->Set(int(i) + 1, row[i]);
        }
        st->Execute();
    }
    st->Close();
    tr->Commit();
}

EngineClock::PreparedWrites::PreparedWrites(EngineClock& clock, const TextList& statements)
    : db_(clock.db_) {
    FBAL::Transaction tr = FBAL::TransactionFactory(db_);
    tr->Start();
    for (const std::string& sql : statements) {
        statements_.push_back(FBAL::StatementFactory(db_, tr));
        statements_.back()->Prepare(sql);
    }
    // The transaction used for preparing is committed at once. run attaches each statement to a
    // fresh transaction before executing it.
    tr->Commit();
}

void EngineClock::PreparedWrites::run(const ResultTable& parameterRows) {
    FBAL::Transaction tr = FBAL::TransactionFactory(db_);
    tr->Start();
    for (size_t s = 0; s < statements_.size(); ++s) {
        FBAL::IStatement& st = *statements_[s];
        st.UseTransaction(tr);
        // parameterRows needs at least one row per prepared statement, with row s going to
        // statement s.
        const TextList& row = parameterRows[s];
        for (size_t i = 0; i < row.size(); ++i) {
            if (row[i].empty())
                st.SetNull(int(i) + 1);
            else
                st.Set(int(i) + 1, row[i]);
        }
        st.Execute();
    }
    tr->Commit();
}
