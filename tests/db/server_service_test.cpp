// The server's service manager: a database is shut down only when nobody is attached, which
// is what lets a restore replace it safely; brought online again it takes attachments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/fbal.h"
#include "db/sql_tools.h"
#include "tests/support/server_database.h"

namespace {

using ServerService = ServerDatabaseTest;

// Runs one task on the server; false with the engine's text in `output` when refused.
bool runTask(const DatabaseLocation& location, void (FBAL::IService::*task)(const std::string&),
             std::string& output) {
    FBAL::Service service = FBAL::ServiceFactory(location.server, location.user, location.password);
    service->Connect();
    bool done = false;
    try {
        ((*service).*task)(location.path);
        done = service->Wait();
    } catch (const FBAL::Exception& error) {
        output += error.FullText();
    }
    for (const std::string& line : service->Output()) output += line + "\n";
    service->Disconnect();
    return done;
}

TEST_F(ServerService, ShutdownIsRefusedWhileAttachedAndDoneWhenNot) {
    const DatabaseLocation& location = database().location();
    std::string output;
    {
        const auto attached = database().openSession();
        EXPECT_FALSE(runTask(location, &FBAL::IService::ShutdownWhenUnused, output));
        EXPECT_NE(output.find("shutdown unsuccessful"), std::string::npos) << output;
        EXPECT_EQ(attached->queryValue("select count(*) from ACL"), "2");  // still working
    }
    output.clear();
    ASSERT_TRUE(runTask(location, &FBAL::IService::ShutdownWhenUnused, output)) << output;
    EXPECT_THROW(database().openSession(), FBAL::Exception);  // nobody gets in meanwhile

    ASSERT_TRUE(runTask(location, &FBAL::IService::BringOnline, output)) << output;
    EXPECT_EQ(database().openSession()->queryValue("select count(*) from ACL"), "2");
}

}  // namespace
