#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/md5.h"
#include "ledger/ledger_common.h"
#include "ledger/period_lock.h"
#include "tests/ledger/ledger_fixture.h"

using ledger_test::entryPage;
using ledger_test::LedgerTest;

namespace {

// The texts the derived balances hand to SQL.
TEST(DerivedBalances, TextsOfClosingBalanceAndSettledAmount) {
    struct Case {
        const char *snye, *xzyfk, *xzfk, *fkzl, *qmye, *sfje;
    } cases[] = {
        {"500", "100", "30", "", "570.00", "30.00"},
        {"500", "", "", "", "500.00", "0"},         // zero is written "0"
        {"", "", "200", "5", "-200.00", "190.00"},  // 5 % discount
        {"", "", "200", "0", "-200.00", "200.00"},  // no discount
        {"", "", "0.001", "", "0", "0.00"},         // -0.001 rounds to "0"
        {"", "0.001", "", "", "0.00", "0"},
        {"1,000.50", "abc", "12元", "", "1000.50", "0"},  // texts that are no amount count 0
    };
    for (const Case& c : cases) {
        FieldMap fields = {
            {"SNYE", c.snye}, {"XZYFK", c.xzyfk}, {"XZFK", c.xzfk}, {"FKZL", c.fkzl}};
        deriveBalances(fields);
        EXPECT_EQ(fields["QMYE"], c.qmye) << c.snye << "/" << c.xzyfk << "/" << c.xzfk;
        EXPECT_EQ(fields["SFJE"], c.sfje) << c.xzfk << "/" << c.fkzl;
        EXPECT_EQ(fields["XZFK"], c.xzfk);  // entered amounts stay as typed
    }
}

TEST_F(LedgerTest, AddStoresDerivedFields) {
    struct Case {
        FieldMap changes;
        const char *snye, *qmye, *sfje, *dw1;
    } cases[] = {
        {{{"LB6", "03"}, {"SNYE", "500"}, {"XZYFK", "100"}, {"XZFK", "30"}},
         "NULL",
         "70.00",
         "30.00",
         "总部"},
        {{{"LB6", "00"}, {"SNYE", "500"}}, "500.00", "500.00", "0.00", "总部"},
        {{{"XZFK", "200"}, {"FKZL", "5"}}, "NULL", "-200.00", "190.00", "总部"},
        {{{"XZFK", "200"}, {"FKZL", "0"}, {"BZ", "b"}}, "NULL", "-200.00", "200.00", "总部"},
        {{{"XZFK", "0.001"}}, "NULL", "0.00", "0.00", "总部"},
        {{{"XZYFK", "7"}, {"DW2", "二分公司"}}, "NULL", "7.00", "0.00", "分公司"},
        {{{"XZYFK", "8"}, {"DW2", "不在树里"}}, "NULL", "8.00", "0.00", "NULL"},
        {{{"XZYFK", "9"}, {"DW2", ""}}, "NULL", "9.00", "0.00", "NULL"},
    };
    for (const Case& c : cases) {
        const std::string key = addLine(c.changes);
        SCOPED_TRACE(key);
        EXPECT_EQ(storedByKey("SNYE", key), c.snye);
        EXPECT_EQ(storedByKey("QMYE", key), c.qmye);
        EXPECT_EQ(storedByKey("SFJE", key), c.sfje);
        EXPECT_EQ(storedByKey("DW1", key), c.dw1);
        EXPECT_EQ(storedByKey("SH", key), "NULL");
        EXPECT_EQ(count("dm=" + sqlQuote(key)), 1);
    }
}

TEST_F(LedgerTest, KeyHashesTheValuesInByteOrderOfTheirNames) {
    // Names in byte order: KM1, LB5, LB6, LB7, LB9, XZYFK.
    FieldMap fields = {{"LB9", "甲方"}, {"LB5", "2014"}, {"XZYFK", "100"},
                       {"KM1", "应付"}, {"LB7", "账"},   {"LB6", "03"}};
    const std::string expected =
        "DM-" + md5Hex(std::string("应付") + "2014" + "03" + "账" + "甲方" + "100").substr(8, 16);
    std::string key;
    ASSERT_TRUE(bean_.add(fields, key));
    EXPECT_EQ(key, expected);
    EXPECT_EQ(enteredLineKey(fields), expected);
    EXPECT_EQ(storedByKey("DM", key), expected);
    // The same page content gives the same key again; other content another key.
    std::string again;
    ASSERT_TRUE(bean_.add(fields, again));
    EXPECT_EQ(again, key);
    fields["BZ"] = "x";
    EXPECT_NE(enteredLineKey(fields), key);
}

TEST_F(LedgerTest, AuditedPeriodRefusesAddAndUpdate) {
    const std::string old = addLine({{"XZYFK", "100"}});
    ASSERT_TRUE(bean_.sh(entryPage()));
    EXPECT_TRUE(isPeriodLocked(*session_, "2014", "03", "默认账套", "应付"));
    EXPECT_FALSE(isPeriodLocked(*session_, "2014", "03", "默认账套", "应收"));
    EXPECT_FALSE(isPeriodLocked(*session_, "2014", "04", "默认账套", "应付"));

    std::string key = "stale";
    EXPECT_FALSE(bean_.add(entryPage({{"XZYFK", "5"}}), key));
    EXPECT_EQ(key, "");
    EXPECT_FALSE(bean_.update(entryPage({{"XZYFK", "5"}, {"DM", old}})));
    EXPECT_EQ(count("lb5='2014'"), 1);
    EXPECT_EQ(storedByKey("XZYFK", old), "100.00");
    // The other side of the same month is open.
    EXPECT_TRUE(bean_.add(entryPage({{"KM1", "应收"}, {"XZYFK", "5"}}), key));
    // An amount the engine cannot take is refused as a whole, and no key comes back.
    EXPECT_FALSE(bean_.add(entryPage({{"KM1", "应收"}, {"XZYFK", "1,000"}}), key));
    EXPECT_EQ(key, "");

    ASSERT_TRUE(bean_.resh(entryPage()));
    EXPECT_FALSE(isPeriodLocked(*session_, "2014", "03", "默认账套", "应付"));
    EXPECT_TRUE(bean_.add(entryPage({{"XZYFK", "6"}}), key));
    EXPECT_EQ(storedByKey("XZYFK", key), "6.00");
}

TEST_F(LedgerTest, UpdateReplacesTheLineInOneTransaction) {
    const std::string key = addLine({{"XZYFK", "100"}, {"LB8", "工程一"}});
    // Replaced under the same key with the derived fields computed anew.
    EXPECT_TRUE(bean_.update(
        entryPage({{"DM", key}, {"XZYFK", "300"}, {"XZFK", "50"}, {"DW2", "工程部"}})));
    EXPECT_EQ(count("dm=" + sqlQuote(key)), 1);
    EXPECT_EQ(storedByKey("XZYFK", key), "300.00");
    EXPECT_EQ(storedByKey("QMYE", key), "250.00");
    EXPECT_EQ(storedByKey("DW1", key), "总部");
    EXPECT_EQ(storedByKey("LB8", key), "NULL");

    // A refused insert undoes the delete: the line is kept as it was.
    EXPECT_FALSE(bean_.update(entryPage({{"DM", key}, {"XZYFK", "12元"}})));
    EXPECT_EQ(count("dm=" + sqlQuote(key)), 1);
    EXPECT_EQ(storedByKey("XZYFK", key), "300.00");

    // Without a key only the insert runs, and the new line has none.
    EXPECT_TRUE(bean_.update(entryPage({{"XZYFK", "1"}})));
    EXPECT_EQ(count("dm is null"), 1);
    EXPECT_EQ(count("dm=" + sqlQuote(key)), 1);
}

TEST_F(LedgerTest, UpdateOfAnAuditedLineIntoAnOpenPeriodKeepsTheOldLine) {
    const std::string key = addLine({{"XZYFK", "100"}});
    ASSERT_TRUE(bean_.sh(entryPage()));
    EXPECT_TRUE(bean_.update(entryPage({{"DM", key}, {"LB6", "04"}, {"XZYFK", "200"}})));
    EXPECT_EQ(count("dm=" + sqlQuote(key)), 2);
    EXPECT_EQ(stored("XZYFK", "lb6='03'"), "100.00");
    EXPECT_EQ(stored("SH", "lb6='03'"), "是");
    EXPECT_EQ(stored("XZYFK", "lb6='04'"), "200.00");
    EXPECT_EQ(stored("SH", "lb6='04'"), "NULL");
}

TEST_F(LedgerTest, AnAuditMarkFromThePageIsNotStored) {
    const std::string key = addLine({{"XZYFK", "1"}, {"SH", "是"}});
    EXPECT_EQ(storedByKey("SH", key), "NULL");
    EXPECT_TRUE(bean_.update(entryPage({{"DM", key}, {"XZYFK", "2"}, {"SH", "是"}})));
    EXPECT_EQ(storedByKey("SH", key), "NULL");
}

TEST_F(LedgerTest, DeleteSparesAuditedLines) {
    const std::string open = addLine({{"LB6", "04"}, {"XZYFK", "1"}});
    const std::string audited = addLine({{"XZYFK", "2"}});
    ASSERT_TRUE(bean_.sh(entryPage()));
    EXPECT_TRUE(bean_.del({{"LIST", open}}));
    EXPECT_EQ(count("dm=" + sqlQuote(open)), 0);
    EXPECT_TRUE(bean_.del({{"LIST", audited}}));  // no row affected, still a success
    EXPECT_EQ(count("dm=" + sqlQuote(audited)), 1);
    EXPECT_TRUE(bean_.del({{"LIST", "x' or '1'='1"}}));
    EXPECT_EQ(count("1=1"), 1);
}

TEST_F(LedgerTest, SearchGivesTheDetailText) {
    const std::string key = addLine({{"LB8", "工程一"},
                                     {"LB2", "类二"},
                                     {"HTJE", "0"},
                                     {"JSJE", "1234.5"},
                                     {"XZYFK", "100"},
                                     {"XZFK", "30"},
                                     {"FKZL", "5"},
                                     {"FKRQ", "2014-03-07"},
                                     {"BZ", "备注"}});
    EXPECT_EQ(bean_.search({{"LIST", key}}),
              "2014|03|默认账套|工程款|甲方|工程一|财务部||类二|||"
              "|1234.50|100.00|30.00|2014-3-7|5.00|备注|" +
                  key);

    std::string missing;
    for (int i = 0; i < 19; ++i) missing += i ? "|*" : "*";
    EXPECT_EQ(bean_.search({{"LIST", "DM-0000000000000000"}}), missing);
    EXPECT_EQ(bean_.search({{"LIST", "O'Brien"}}), missing);
}

TEST_F(LedgerTest, NamesWithASingleQuote) {
    const std::string key = addLine({{"LB9", "O'Brien"}, {"LB8", "Joe's"}, {"XZYFK", "10"}});
    EXPECT_EQ(storedByKey("LB9", key), "O'Brien");
    const std::string prefix = "2014|03|默认账套|工程款|O'Brien|Joe's|";
    EXPECT_EQ(bean_.search({{"LIST", key}}).substr(0, prefix.size()), prefix);
    EXPECT_TRUE(bean_.update(entryPage({{"DM", key}, {"LB9", "O'Brien"}, {"XZYFK", "20"}})));
    EXPECT_EQ(storedByKey("XZYFK", key), "20.00");
    ASSERT_TRUE(bean_.sh(entryPage({{"LB7", "Bob's book"}})));
    EXPECT_TRUE(bean_.del({{"LIST", key}}));
    EXPECT_EQ(count("1=1"), 0);
}

}  // namespace

namespace {

// A period is locked when the greatest audit mark of its lines is "是".
TEST_F(LedgerTest, LockFollowsTheGreatestAuditMark) {
    struct Case {
        std::vector<const char*> marks;  // nullptr: an open line
        bool locked;
    } cases[] = {
        {{}, false},         {{nullptr}, false},      {{nullptr, "是"}, true},
        {{"x", "是"}, true},                           // "x" sorts below "是"
        {{"x"}, false},      {{"是", "是是"}, false},  // a greater mark decides
    };
    int month = 0;
    for (const Case& c : cases) {
        const std::string m = "0" + std::to_string(++month);
        TextList keys;
        for (size_t i = 0; i < c.marks.size(); ++i)
            keys.push_back(addLine({{"LB6", m}, {"XZYFK", "1"}, {"BZ", std::to_string(i)}}));
        for (size_t i = 0; i < c.marks.size(); ++i) {
            if (!c.marks[i]) continue;
            ASSERT_TRUE(session_->executeSql("update B_CYFKB set sh=" + sqlQuote(c.marks[i]) +
                                             " where dm=" + sqlQuote(keys[i])));
        }
        EXPECT_EQ(isPeriodLocked(*session_, "2014", m, "默认账套", "应付"), c.locked) << m;
    }
}

}  // namespace
