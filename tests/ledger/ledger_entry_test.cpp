#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/gbk.h"
#include "db/line_key.h"
#include "db/sql_tools.h"
#include "ledger/period_lock.h"
#include "tests/ledger/ledger_fixture.h"

using ledger_test::entryPage;
using ledger_test::LedgerTest;

namespace {

// The texts the derived balances hand to SQL: exact, from the values the engine stores for
// the entered amounts.
TEST(DerivedBalances, TextsOfClosingBalanceAndSettledAmount) {
    struct Case {
        const char *snye, *xzyfk, *xzfk, *fkzl, *qmye, *sfje;
    } cases[] = {
        {"500", "100", "30", "", "570.00", "30.00"},
        {"500", "", "", "", "500.00", "0"},         // zero is written "0"
        {"", "", "200", "5", "-200.00", "190.00"},  // 5 % discount
        {"", "", "200", "0", "-200.00", "200.00"},  // no discount
        {"", "", "0.001", "", "0", "0"},            // stored as 0.00
        {"", "0.001", "", "", "0", "0"},
        {"1,000.50", "abc", "12元", "", "1000.50", "0"},  // texts that are no amount count 0
        {"", "1.005", "", "", "1.01", "0"},               // stored 1.01, not 1.00
        {"", "", "1.005", "", "-1.01", "1.01"},
        {"", "2.675", "0.1", "", "2.58", "0.10"},
        {"", "", "10.05", "50", "-10.05", "5.03"},      // 5.025 half away from zero
        {"", "", "200", "0.001", "-200.00", "200.00"},  // the discount stores as 0
        {"", "1e2", "", "", "100.00", "0"},
        {"", "12345678901234567.89", "0.01", "", "12345678901234567.88", "0.01"},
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
        // The balance agrees with the amounts as stored on the same line.
        {{{"XZYFK", "1.005"}}, "NULL", "1.01", "0.00", "总部"},
        {{{"XZYFK", "2.675"}, {"XZFK", "1.005"}}, "NULL", "1.67", "1.01", "总部"},
        {{{"LB6", "00"}, {"SNYE", "0.125"}, {"XZYFK", "0.125"}}, "0.13", "0.26", "0.00", "总部"},
        {{{"XZFK", "10.05"}, {"FKZL", "50"}}, "NULL", "-10.05", "5.03", "总部"},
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

// Two payments of the same amount to the same payee on the same day are two lines, and so
// are lines whose values merely sit in neighbouring fields: each has a key of its own.
TEST_F(LedgerTest, EveryAddedLineGetsAKeyOfItsOwn) {
    const FieldMap cases[] = {
        {{"XZFK", "16"}, {"FKRQ", "2014-03-07"}}, {{"XZFK", "16"}, {"FKRQ", "2014-03-07"}},
        {{"LB1", "x"}, {"XZYFK", "1"}},           {{"LB2", "x"}, {"XZYFK", "1"}},
        {{"HTJE", "16"}, {"XZYFK", "1"}},         {{"JSJE", "16"}, {"XZYFK", "1"}},
    };
    TextList keys;
    for (const FieldMap& changes : cases) keys.push_back(addLine(changes));
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i], lineKeyOf(static_cast<long long>(i) + 1));
        EXPECT_EQ(count("dm=" + sqlQuote(keys[i])), 1) << keys[i];
    }
    // Deleting one of the twins leaves the other.
    std::string refusal;
    EXPECT_TRUE(bean_.del({{"LIST", keys[0]}}, refusal));
    EXPECT_EQ(refusal, "");
    EXPECT_EQ(count("xzfk=16"), 1);
    EXPECT_EQ(stored("DM", "xzfk=16"), keys[1]);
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

    // Without a key, or with one that names no line, nothing is replaced and nothing added.
    for (const char* missing : {"", "DM-n999999999999999", "DM-0123456789abcdef", "x' or '1'='1"}) {
        EXPECT_FALSE(bean_.update(entryPage({{"DM", missing}, {"XZYFK", "1"}}))) << missing;
        EXPECT_EQ(count("1=1"), 1) << missing;
    }
}

// A line of an audited month stays as it is whatever period the form names: no copy of it
// appears elsewhere.
TEST_F(LedgerTest, UpdateRefusesALineOfAnAuditedPeriodWhateverTheFormSays) {
    struct Case {
        const char* name;
        const char* markedLine;  // which line of the month carries the audit mark
    } cases[] = {
        {"the line itself is marked", "own"},
        {"another line of its month is marked", "other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(session_->executeSql("delete from B_CYFKB"));
        const std::string key = addLine({{"XZYFK", "100"}});
        const std::string other = addLine({{"XZYFK", "7"}});
        const std::string marked = std::string(c.markedLine) == "own" ? key : other;
        ASSERT_TRUE(
            session_->executeSql("update B_CYFKB set sh='是' where dm=" + sqlQuote(marked)));
        for (const char* month : {"03", "04"}) {
            EXPECT_FALSE(bean_.update(entryPage({{"DM", key}, {"LB6", month}, {"XZYFK", "200"}})));
            EXPECT_EQ(count("1=1"), 2);
            EXPECT_EQ(count("lb6='04'"), 0);
            EXPECT_EQ(storedByKey("XZYFK", key), "100.00");
        }
    }
}

TEST_F(LedgerTest, AnAuditMarkFromThePageIsNotStored) {
    const std::string key = addLine({{"XZYFK", "1"}, {"SH", "是"}});
    EXPECT_EQ(storedByKey("SH", key), "NULL");
    EXPECT_TRUE(bean_.update(entryPage({{"DM", key}, {"XZYFK", "2"}, {"SH", "是"}})));
    EXPECT_EQ(storedByKey("SH", key), "NULL");
}

// del answers true only when it deleted the line, and says why not otherwise.
TEST_F(LedgerTest, DeleteTellsWhetherItDeletedAndWhyNot) {
    const std::string open = addLine({{"LB6", "04"}, {"XZYFK", "1"}});
    const std::string audited = addLine({{"XZYFK", "2"}});
    const std::string inAuditedMonth = addLine({{"XZYFK", "3"}});
    ASSERT_TRUE(session_->executeSql("update B_CYFKB set sh='是' where dm=" + sqlQuote(audited)));
    const std::string auditedMonth = "这条记录所在月份的数据已经审核，不能删除。";
    const std::string gone = "这条记录已经不存在，请重新查找。";
    struct Case {
        std::string key;
        bool deleted;
        std::string refusal;
        int linesLeft;
    } cases[] = {
        {open, true, "", 2},
        {open, false, gone, 2},
        {audited, false, auditedMonth, 2},
        {inAuditedMonth, false, auditedMonth, 2},
        {"x' or '1'='1", false, gone, 2},
        {"", false, gone, 2},
    };
    for (const Case& c : cases) {
        std::string refusal = "stale";
        EXPECT_EQ(bean_.del({{"LIST", c.key}}, refusal), c.deleted) << c.key;
        EXPECT_EQ(refusal, c.refusal) << c.key;
        EXPECT_EQ(count("1=1"), c.linesLeft) << c.key;
    }
}

// Keys of older lines came from their values and are shared by identical lines (and by
// lines whose values sit in neighbouring fields): an action changes exactly one of them,
// the first stored, which is also the one search shows.
TEST_F(LedgerTest, AKeySharedByOlderLinesChangesExactlyOneOfThem) {
    const std::string shared = "DM-0123456789abcdef";
    for (const char* list : {"lb1", "lb2", "lb2"})
        ASSERT_TRUE(session_->executeSql("insert into B_CYFKB (DM,LB5,LB6,LB7,KM1,LB9," +
                                         std::string(list) + ",XZYFK,QMYE) values (" +
                                         sqlQuote(shared) +
                                         ",'2014','03','默认账套','应付','甲方','x',16,16)"));
    const TextList shown = splitText(bean_.search({{"LIST", shared}}), '|');
    ASSERT_EQ(shown.size(), 19u);
    EXPECT_EQ(shown[7], "x");  // LB1
    EXPECT_EQ(shown[8], "");   // LB2

    EXPECT_TRUE(bean_.update(entryPage({{"DM", shared}, {"LB1", "x"}, {"XZYFK", "20"}})));
    EXPECT_EQ(count("dm=" + sqlQuote(shared)), 3);
    EXPECT_EQ(count("lb1='x' and xzyfk=20"), 1);
    EXPECT_EQ(count("lb2='x' and xzyfk=16"), 2);

    std::string refusal;
    EXPECT_TRUE(bean_.del({{"LIST", shared}}, refusal));
    EXPECT_EQ(count("dm=" + sqlQuote(shared)), 2);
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

// Texts that look like numbers come back as they were stored; only the amounts are
// written as amounts.
TEST_F(LedgerTest, SearchGivesTextsAsStored) {
    struct Case {
        const char* field;
        const char* value;
        size_t position;  // in the detail text
    } cases[] = {
        {"LB9", "123", 4},     {"LB8", "2014-05", 5}, {"LB1", "1,000", 7}, {"LB2", "-0.50", 8},
        {"LB3", "007", 9},     {"LB4", "1.", 10},     {"DW2", "12", 6},    {"KM2", "0", 3},
        {"BZ", "3.14159", 17}, {"LB7", "2014.0", 2},
    };
    for (const Case& c : cases) {
        const std::string key = addLine({{c.field, c.value}, {"XZYFK", "1.5"}});
        const TextList values = splitText(bean_.search({{"LIST", key}}), '|');
        ASSERT_EQ(values.size(), 19u) << c.field;
        EXPECT_EQ(values[c.position], c.value) << c.field;
        EXPECT_EQ(values[13], "1.50") << c.field;
    }
}

// The detail text always splits into nineteen values: "|" and "%" inside a value are
// written "%7C" and "%25", and a value that is just "*" "%2A", which the page reads back.
TEST_F(LedgerTest, SearchCarriesSeparatorsInsideValues) {
    struct Case {
        const char* remark;
        const char* carried;
    } cases[] =
        {
            {"a|b", "a%7Cb"},     {"|", "%7C"}, {"50%", "50%25"},
            {"%7C", "%257C"},     {"*", "%2A"}, {"**", "**"},
            {"甲|乙", "甲%7C乙"}, {"瑋", "瑋"},  // its second byte is the byte of "|": no separator
        };
    for (const Case& c : cases) {
        const std::string key = addLine({{"BZ", c.remark}, {"XZYFK", "1"}});
        EXPECT_EQ(storedByKey("BZ", key), c.remark);
        // Split as the page splits it, by characters.
        const std::string record = gbkToUtf8(bean_.search({{"LIST", key}}));
        const TextList values = splitText(record, '|');
        ASSERT_EQ(values.size(), 19u) << record;
        EXPECT_EQ(values[17], gbkToUtf8(c.carried)) << record;
        EXPECT_EQ(values[18], key) << record;
    }
}

TEST_F(LedgerTest, NamesWithASingleQuote) {
    const std::string key = addLine({{"LB9", "O'Brien"}, {"LB8", "Joe's"}, {"XZYFK", "10"}});
    EXPECT_EQ(storedByKey("LB9", key), "O'Brien");
    const std::string prefix = "2014|03|默认账套|工程款|O'Brien|Joe's|";
    EXPECT_EQ(bean_.search({{"LIST", key}}).substr(0, prefix.size()), prefix);
    EXPECT_TRUE(bean_.update(entryPage({{"DM", key}, {"LB9", "O'Brien"}, {"XZYFK", "20"}})));
    EXPECT_EQ(storedByKey("XZYFK", key), "20.00");
    ASSERT_TRUE(bean_.sh(entryPage({{"LB7", "Bob's book"}})));
    std::string refusal;
    EXPECT_TRUE(bean_.del({{"LIST", key}}, refusal));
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
