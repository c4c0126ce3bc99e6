#include <gtest/gtest.h>

#include <string>

#include "db/line_key.h"
#include "tests/ledger/ledger_fixture.h"

using ledger_test::entryPage;
using ledger_test::LedgerTest;

namespace {

class CarryForwardTest : public LedgerTest {
  protected:
    // 甲方 in 2014: balances 100 + 120 + 30 = 250 over months 00, 03 and 07, with
    // differing dates and remarks.
    void addCounterpartyYear() {
        addLine({{"LB6", "00"}, {"SNYE", "100"}, {"BZ", "期初"}});
        addLine({{"LB6", "03"}, {"XZYFK", "200"}, {"XZFK", "80"}, {"FKRQ", "2014-03-07"}});
        addLine({{"LB6", "07"}, {"XZYFK", "50"}, {"XZFK", "20"}, {"FKRQ", "2014-07-01"}});
    }
    const FieldMap newYear_ = {{"LB5", "2015"}};
    const std::string opening_ = "lb5='2015' and lb6='00'";
};

TEST_F(CarryForwardTest, OneOpeningLinePerGroup) {
    addCounterpartyYear();
    ASSERT_TRUE(bean_.kn(newYear_));
    ASSERT_EQ(count(opening_), 1);
    EXPECT_EQ(count("lb5='2015'"), 1);
    EXPECT_EQ(stored("XZYFK", opening_), "250.00");
    EXPECT_EQ(stored("QMYE", opening_), "250.00");
    EXPECT_EQ(stored("SNYE", opening_), "NULL");
    EXPECT_EQ(stored("HTJE", opening_), "0.00");
    EXPECT_EQ(stored("LB9", opening_), "甲方");
    EXPECT_EQ(stored("DW1", opening_), "总部");
    EXPECT_EQ(stored("KM2", opening_), "工程款");
    EXPECT_EQ(stored("FKRQ", opening_), "NULL");
    EXPECT_EQ(stored("SH", opening_), "NULL");
    // The key is the next of the sequence, after the three lines of 2014.
    EXPECT_EQ(stored("DM", opening_), lineKeyOf(4));
    // The previous year is untouched; the new opening period counts in the running sums.
    EXPECT_EQ(count("lb5='2014'"), 3);
    EXPECT_EQ(bean_.getSum(entryPage({{"LB5", "2015"}, {"LB6", "01"}})),
              TextList({"0", "0", "0", "0", "250.00"}));
}

TEST_F(CarryForwardTest, GroupsByEveryClassificationAndSkipsZeroBalances) {
    addCounterpartyYear();
    addLine({{"LB9", "乙方"}, {"XZYFK", "100"}, {"XZFK", "100"}});  // closed at zero
    addLine({{"LB9", "丙方"}, {"XZYFK", "10"}, {"LB1", "类一"}});
    addLine({{"LB9", "丙方"}, {"XZYFK", "20"}, {"LB1", "类二"}});
    addLine({{"LB9", "O'Brien"}, {"XZYFK", "5"}, {"KM1", "应收"}, {"LB7", "Bob's"}});
    addLine({{"LB5", "2013"}, {"XZYFK", "99"}});  // two years back: not carried
    ASSERT_TRUE(bean_.kn(newYear_));
    EXPECT_EQ(count(opening_), 4);
    EXPECT_EQ(count(opening_ + " and lb9='乙方'"), 0);
    EXPECT_EQ(stored("QMYE", opening_ + " and lb9='丙方' and lb1='类一'"), "10.00");
    EXPECT_EQ(stored("QMYE", opening_ + " and lb9='丙方' and lb1='类二'"), "20.00");
    EXPECT_EQ(stored("XZYFK", opening_ + " and lb9='O''Brien' and km1='应收'"), "5.00");
    EXPECT_EQ(count("lb5='2015' and lb6='00' and lb7='Bob''s'"), 1);
    // Each opening line has a key of its own, none of an earlier line.
    EXPECT_EQ(session_->queryValue("select count(distinct dm) from B_CYFKB"), "12");
}

TEST_F(CarryForwardTest, RunningAgainReplacesOpenOpeningLines) {
    addCounterpartyYear();
    // An opening line typed by hand in 2015, on another side: replaced as well.
    addLine({{"LB5", "2015"}, {"LB6", "00"}, {"KM1", "应收"}, {"SNYE", "9"}});
    ASSERT_TRUE(bean_.kn(newYear_));
    EXPECT_EQ(count(opening_), 1);
    EXPECT_EQ(stored("DM", opening_), lineKeyOf(5));
    // The same opening line again, under a new key.
    ASSERT_TRUE(bean_.kn(newYear_));
    EXPECT_EQ(count(opening_), 1);
    EXPECT_EQ(stored("DM", opening_), lineKeyOf(6));
    EXPECT_EQ(stored("QMYE", opening_), "250.00");

    // When every group closed at zero, the old opening lines go and none is written.
    addLine({{"LB6", "08"}, {"XZFK", "250"}});
    ASSERT_TRUE(bean_.kn(newYear_));
    EXPECT_EQ(count(opening_), 0);
}

TEST_F(CarryForwardTest, RefusedWhenTheOpeningPeriodIsAuditedOrThereIsNothingToCarry) {
    EXPECT_FALSE(bean_.kn(newYear_));  // no lines in 2014
    EXPECT_FALSE(bean_.kn({{"LB5", "abc"}}));
    addCounterpartyYear();
    addLine({{"LB5", "2015"}, {"LB6", "00"}, {"LB7", "二账"}, {"SNYE", "9"}});
    ASSERT_TRUE(bean_.sh(entryPage({{"LB5", "2015"}, {"LB6", "00"}, {"LB7", "二账"}})));
    EXPECT_FALSE(bean_.kn(newYear_));
    EXPECT_EQ(count("lb5='2015'"), 1);
    ASSERT_TRUE(bean_.resh(entryPage({{"LB5", "2015"}, {"LB6", "00"}, {"LB7", "二账"}})));
    EXPECT_TRUE(bean_.kn(newYear_));
    EXPECT_EQ(count("lb5='2015'"), 1);
    EXPECT_EQ(stored("LB7", "lb5='2015'"), "默认账套");
}

TEST_F(LedgerTest, LockAndUnlockTouchOnlyTheirPeriod) {
    addLine({{"XZYFK", "1"}});
    addLine({{"LB6", "04"}, {"XZYFK", "1"}});
    addLine({{"KM1", "应收"}, {"XZYFK", "1"}});
    addLine({{"LB7", "Bob's"}, {"XZYFK", "1"}});
    EXPECT_TRUE(bean_.sh(entryPage()));
    EXPECT_EQ(count("sh='是'"), 1);
    EXPECT_EQ(stored("LB6", "sh='是'"), "03");
    EXPECT_TRUE(bean_.sh(entryPage({{"LB7", "Bob's"}})));
    EXPECT_EQ(count("sh='是'"), 2);
    // A period without lines: the statement runs and changes nothing.
    EXPECT_TRUE(bean_.sh(entryPage({{"LB6", "11"}})));
    EXPECT_TRUE(bean_.resh(entryPage()));
    EXPECT_EQ(count("sh='是'"), 1);
    EXPECT_EQ(stored("LB7", "sh='是'"), "Bob's");
}

}  // namespace
