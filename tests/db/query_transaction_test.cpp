// The query helpers read in their own transaction per call, whatever the statement needs.
#include <gtest/gtest.h>

#include "db/sql_tools.h"
#include "tests/support/temp_program_folder.h"

namespace {

class QueryTransaction : public ::testing::Test {
  protected:
    void SetUp() override {
        session = folder.openSession();
        ASSERT_TRUE(session->executeSql("insert into B_CYFKB (DM, LB9) values ('DM-1', 'x')"));
    }
    TempProgramFolder folder;
    std::unique_ptr<SQLTools> session;
};

}  // namespace

// A select that locks its rows needs a write transaction: it still answers in full.
TEST_F(QueryTransaction, LockingSelectAnswersThroughEveryHelper) {
    const std::string locking = "select dm, lb9 from B_CYFKB with lock";
    EXPECT_EQ(session->queryValue(locking), "DM-1");
    EXPECT_EQ(session->queryTable(locking), (ResultTable{{"DM", "LB9"}, {"DM-1", "x"}}));
    EXPECT_EQ(session->queryDistinct(locking), (TextList{"", "DM-1"}));
    // The lock ended with its call: a change and a plain query follow at once.
    EXPECT_TRUE(session->executeSql("update B_CYFKB set lb9='y' where dm='DM-1'"));
    EXPECT_EQ(session->queryValue("select lb9 from B_CYFKB"), "y");
}

// Each query sees what was committed before it, by this session or another one.
TEST_F(QueryTransaction, EachQuerySeesEarlierCommits) {
    EXPECT_EQ(session->queryValue("select count(*) from B_CYFKB"), "1");
    auto other = folder.openSession();
    ASSERT_TRUE(other->executeSql("insert into B_CYFKB (DM) values ('DM-2')"));
    EXPECT_EQ(session->queryValue("select count(*) from B_CYFKB"), "2");
    EXPECT_EQ(session->queryTable("select dm from B_CYFKB order by dm").size(), 3u);
}

TEST_F(QueryTransaction, FailedQueriesAnswerAsBefore) {
    EXPECT_EQ(session->queryValue("select nothing from B_CYFKB"), "");
    EXPECT_TRUE(session->queryTable("select nothing from B_CYFKB").empty());
    EXPECT_EQ(session->queryDistinct("select nothing from B_CYFKB"), (TextList{""}));
    EXPECT_EQ(session->queryValue("select dm from B_CYFKB"), "DM-1");
}
