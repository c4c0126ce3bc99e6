#include "tools/bench/engine_time.h"

EngineClock::EngineClock(const std::string& databaseFile)
    : db_(FBAL::DatabaseFactory("", databaseFile, "SYSDBA", "tulmarisk")) {
    db_->Connect();
}

EngineClock::~EngineClock() { db_->Disconnect(); }

void EngineClock::runQueries(const TextList& queries) {
    auto tr = FBAL::TransactionFactory(db_);
    tr->Start();
    for (const auto& sql : queries) {
        auto st = FBAL::StatementFactory(db_, tr);
        st->Execute(sql);
        if (st->Columns() > 0)
            while (st->Fetch()) {
            }
        st->Close();
    }
    tr->Commit();
}

void EngineClock::insertRows(const std::string& insertWithParameters, const ResultTable& rows) {
    auto tr = FBAL::TransactionFactory(db_);
    tr->Start();
    auto st = FBAL::StatementFactory(db_, tr);
    st->Prepare(insertWithParameters);
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) st->Set(int(i) + 1, row[i]);
        st->Execute();
    }
    st->Close();
    tr->Commit();
}
