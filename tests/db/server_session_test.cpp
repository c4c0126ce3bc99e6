// Sessions on a database of the test server behave as on the embedded file.
#include <gtest/gtest.h>

#include "db/sql_tools.h"
#include "tests/support/server_database.h"

namespace {

using ServerSession = ServerDatabaseTest;

TEST_F(ServerSession, TheFolderSettingsAttachTheServerDatabase) {
    SQLTools writer(database().programFolder());  // reads qz.conf as the program does
    ASSERT_TRUE(writer.location().remote());
    EXPECT_EQ(writer.queryValue("select count(*) from ACL"), "2");
    ASSERT_TRUE(writer.executeSql("insert into B_LB7 values ('第二账套')"));

    // A second bookkeeper sees the committed line; both are attached at once.
    const auto reader = database().openSession();
    EXPECT_EQ(reader->queryValue("select count(*) from B_LB7 where LB = '第二账套'"), "1");
    EXPECT_EQ(reader->queryValue("select count(*) from mon$attachments "
                                 "where mon$remote_protocol is not null"),
              "2");
}

}  // namespace
