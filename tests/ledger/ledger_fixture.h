#pragma once
// A delivered database in a temporary program folder with the ledger bean on it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "db/sql_quote.h"
#include "db/sql_tools.h"
#include "ledger/qzfk.h"
#include "tests/support/temp_program_folder.h"

namespace ledger_test {

// The fields of the entry page for one line of 2014/03 of 甲方, payables, all else empty.
inline FieldMap entryPage(const FieldMap& changes = {}) {
    FieldMap fields = {{"LB5", "2014"},   {"LB6", "03"},   {"LB7", "默认账套"}, {"KM1", "应付"},
                       {"KM2", "工程款"}, {"LB9", "甲方"}, {"LB8", ""},         {"DW2", "财务部"},
                       {"LB1", ""},       {"LB2", ""},     {"LB3", ""},         {"LB4", ""},
                       {"HTJE", ""},      {"JSJE", ""},    {"SNYE", ""},        {"XZYFK", ""},
                       {"XZFK", ""},      {"FKZL", ""},    {"FKRQ", ""},        {"BZ", ""},
                       {"DM", ""},        {"LIST", ""},    {"message", ""}};
    for (const auto& [name, value] : changes) fields[name] = value;
    return fields;
}

class LedgerTest : public ::testing::Test {
  protected:
    LedgerTest() : session_(folder_.openSession()), bean_(*session_, folder_.path()) {}

    // Adds a line through the bean and answers its key.
    std::string addLine(const FieldMap& changes) {
        std::string key;
        EXPECT_TRUE(bean_.add(entryPage(changes), key)) << "add refused";
        EXPECT_FALSE(key.empty());
        return key;
    }

    // The stored value of a column as the engine prints it, "NULL" for NULL.
    std::string stored(const std::string& column, const std::string& condition) {
        return session_->queryValue("select coalesce(cast(" + column +
                                    " as varchar(120)),'NULL') from B_CYFKB where " + condition);
    }
    std::string storedByKey(const std::string& column, const std::string& key) {
        return stored(column, "dm=" + sqlQuote(key));
    }
    int count(const std::string& condition) {
        return std::stoi(session_->queryValue(
            "select cast(count(*) as integer) from B_CYFKB where " + condition));
    }

    TempProgramFolder folder_;
    std::unique_ptr<SQLTools> session_;
    QzFk bean_;
};

}  // namespace ledger_test
