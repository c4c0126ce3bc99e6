// The benchmark's generated ledger must look like real data: names stored as the GBK text
// they were made from, of 2 to 12 Chinese characters, some with a place in brackets.
#include "tools/bench/ledger_generator.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "db/gbk.h"
#include "db/sql_tools.h"
#include "tools/bench/company_names.h"

namespace {

class GeneratedLedgerTest : public ::testing::Test {
  protected:
    // Runs once for the whole suite: the ledger is generated into a fresh temporary folder, and
    // every test reads that same database.
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/qz-generator-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        LedgerShape shape;
        shape.lines = 3000;
        shape.counterparties = 1500;
        shape.projects = 120;
        // The ledger is kept on the heap behind a static pointer, so it lives across tests until
        // TearDownTestSuite deletes it.
        ledger_ = new GeneratedLedger(generateLedger(folder_, shape));
    }
    static void TearDownTestSuite() {
        delete ledger_;
        std::filesystem::remove_all(folder_);
    }
    // Each call opens its own session on the generated folder and skips the first table row, which
    // is not a name.
    static TextList stored(const std::string& sql) {
        SQLTools session(folder_);
        ResultTable table = session.queryTable(sql, "NAME");
        TextList names;
        for (std::size_t i = 1; i < table.size(); ++i) names.push_back(table[i][0]);
        return names;
    }

    static std::string folder_;
    static GeneratedLedger* ledger_;
};
std::string GeneratedLedgerTest::folder_;
GeneratedLedger* GeneratedLedgerTest::ledger_ = nullptr;

// Every character a two-byte GBK character (no "?" standing for a lost one).
bool allChineseGbk(const std::string& name) {
    // An odd byte count cannot be all two-byte characters. A "?" after conversion marks a byte
    // pair that did not convert.
    if (name.size() % 2 != 0 || gbkToUtf8(name).find('?') != std::string::npos) return false;
    // The first byte of each pair must be at or above 0x81, which rules out ASCII bytes.
    for (std::size_t i = 0; i < name.size(); i += 2)
        if (static_cast<unsigned char>(name[i]) < 0x81) return false;
    // A round trip back to GBK must reproduce the exact stored bytes.
    return utf8ToGbk(gbkToUtf8(name)) == name;
}

TEST_F(GeneratedLedgerTest, StoredNamesAreTheGeneratedGbkNames) {
    struct List {
        const char* sql;
        const TextList& generated;
    };
    for (const List& list : {List{"select LB from B_LB9", ledger_->counterparties},
                             List{"select LB from B_LB8", ledger_->projects}}) {
        SCOPED_TRACE(list.sql);
        TextList names = stored(list.sql);
        // Compared as sets, so the order of rows and repeated names do not matter.
        ASSERT_EQ(std::set<std::string>(names.begin(), names.end()),
                  std::set<std::string>(list.generated.begin(), list.generated.end()));
        for (const std::string& name : names) {
            SCOPED_TRACE(gbkToUtf8(name));
            EXPECT_TRUE(allChineseGbk(name));
            EXPECT_GE(gbkCharacterCount(name), 2u);
            EXPECT_LE(gbkCharacterCount(name), 12u);
        }
    }
}

TEST_F(GeneratedLedgerTest, CompanyNamesVaryInLengthAndSomeHaveBrackets) {
    const TextList& names = ledger_->counterparties;
    // Only full-width brackets count, and a name needs both the opening and the closing one.
    const auto bracketed = std::count_if(names.begin(), names.end(), [](const std::string& n) {
        return n.find("（") != std::string::npos && n.find("）") != std::string::npos;
    });
    // Some names, but not all, are bracketed.
    EXPECT_GT(bracketed, 0);
    EXPECT_LT(bracketed, static_cast<long>(names.size()));
    std::set<std::size_t> lengths;
    for (const std::string& n : names) lengths.insert(gbkCharacterCount(n));
    // The shortest name has at most 4 characters and the longest at least 10, so lengths really
    // vary.
    EXPECT_LE(*lengths.begin(), 4u);
    EXPECT_GE(*lengths.rbegin(), 10u);
}

TEST_F(GeneratedLedgerTest, LedgerLinesNameListedCounterpartiesAndProjects) {
    SQLTools session(folder_);
    EXPECT_EQ(session.queryValue("select count(*) from B_CYFKB"), "3000");
    // Any line naming a counterparty or project missing from its list would be counted here.
    EXPECT_EQ(session.queryValue("select count(*) from B_CYFKB where LB9 not in "
                                 "(select LB from B_LB9) or LB8 not in (select LB from B_LB8)"),
              "0");
}

}  // namespace
