// The record of changes as the data layer keeps it: made on attach for an older file,
// written only inside a change's transaction, never changed afterwards.
#include "db/change_record.h"

#include <gtest/gtest.h>

#include "db/sql_tools.h"
#include "tests/support/temp_program_folder.h"

namespace {

long records(SQLTools& session) {
    return std::stol(session.queryValue("select count(*) from B_CZRZ"));
}

}  // namespace

TEST(ChangeRecordTable, AnOlderFileGetsTheRecordWhenAttached) {
    TempProgramFolder folder;
    {
        std::unique_ptr<SQLTools> session = folder.openSession();
        for (const char* ddl :
             {"drop trigger T_B_CZRZ_KEPT", "drop exception E_QZ_CZRZ_KEPT", "drop table B_CZRZ",
              "delete from B_DATA_DIC where TABLE_NAME='B_CZRZ'"})
            ASSERT_TRUE(session->executeSql(ddl)) << ddl;
    }
    std::unique_ptr<SQLTools> session = folder.openSession();
    session->setChangeUser("qz");
    EXPECT_EQ(records(*session), 0);
    EXPECT_EQ(session->queryValue("select count(*) from B_DATA_DIC where TABLE_NAME='B_CZRZ'"),
              "7");
    ASSERT_TRUE(session->inTransaction([](WriteSteps& steps) {
        recordChange(steps, {change_action::kAdd, "DM-1", "", "LB5=2014"});
        return true;
    }));
    EXPECT_EQ(session->queryValue("select CZYH||'|'||CZLX||'|'||CZDM||'|'||CZH from B_CZRZ"),
              "qz|ADD|DM-1|LB5=2014");
    // A second attachment finds it there and leaves it as it is.
    EXPECT_EQ(records(*folder.openSession()), 1);
}

TEST(ChangeRecordTable, ARecordGoesWithItsTransactionAndLongTextsAreCutWhole) {
    TempProgramFolder folder;
    std::unique_ptr<SQLTools> session = folder.openSession();
    EXPECT_FALSE(session->inTransaction([](WriteSteps& steps) {
        recordChange(steps, {change_action::kDelete, "DM-1", "x", ""});
        return false;  // the change was refused: its record goes with it
    }));
    EXPECT_EQ(records(*session), 0);

    // 7999 bytes of "a" and one double-byte character: the character does not fit whole.
    const std::string longText = std::string(7999, 'a') + "甲";
    session->setChangesRecorded(false);
    ASSERT_TRUE(session->inTransaction([&](WriteSteps& steps) {
        recordChange(steps, {change_action::kAdd, "DM-2", "", longText});
        return true;
    }));
    EXPECT_EQ(records(*session), 0);  // switched off, nothing written
    session->setChangesRecorded(true);
    ASSERT_TRUE(session->inTransaction([&](WriteSteps& steps) {
        recordChange(steps, {change_action::kAdd, "DM-2", "", longText});
        return true;
    }));
    EXPECT_EQ(session->queryValue("select octet_length(CZH) from B_CZRZ"), "7999");
}
