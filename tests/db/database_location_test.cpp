/*
 * Tests reading where the database is and how to log in. A connection string gives a server part
 * before the colon and a path after it; a bare relative name is taken as a file in the program
 * folder. The settings come from qz.conf in that folder, and environment variables override single
 * settings for one run. Without any settings, the folder's embedded qz.fdb and the built-in
 * credentials are used. A line the reader does not accept fails with an error that names qz.conf
 * and the line.
 */
#include "db/database_location.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "db/credentials.h"
#include "tests/support/temp_program_folder.h"

namespace {

TEST(DatabaseLocation, ConnectionStringsAreServerOrFile) {
    struct Case {
        const char* text;
        const char* server;
        const char* path;
    };
    // A relative path without a server is joined to the folder given as the last argument, /prog.
    // connectionString keeps the original text for a remote location and gives only the path for a
    // local one.
    const Case cases[] = {
        {"db.office/3051:/srv/ledger/qz.fdb", "db.office/3051", "/srv/ledger/qz.fdb"},
        {"192.168.1.20:/var/lib/qz/qz.fdb", "192.168.1.20", "/var/lib/qz/qz.fdb"},
        {"db.office:ledger", "db.office", "ledger"},  // an alias the server knows
        {"/data/qz.fdb", "", "/data/qz.fdb"},
        {"other.fdb", "", "/prog/other.fdb"},  // a local file of the program folder
    };
    for (const Case& c : cases) {
        // Empty user and password fall back to the built-in user, which the last check expects.
        const DatabaseLocation location = parseDatabaseLocation(c.text, "", "", "/prog");
        EXPECT_EQ(location.server, c.server) << c.text;
        EXPECT_EQ(location.path, c.path) << c.text;
        EXPECT_EQ(location.connectionString(), location.remote() ? c.text : location.path);
        EXPECT_EQ(location.user, kDatabaseUser) << c.text;
    }
}

class Settings : public ::testing::Test {
  protected:
    // Environment variables outlive a single test, so each is cleared afterwards; this keeps later
    // tests reading the conf file alone.
    void TearDown() override {
        for (const char* name : {"QZ_DATABASE", "QZ_DB_USER", "QZ_DB_PASSWORD"}) unsetenv(name);
    }
    void writeConf(const std::string& text) { std::ofstream(folder.path() + "/qz.conf") << text; }
    TempProgramFolder folder;
};

TEST_F(Settings, WithoutSettingsTheEmbeddedFileOfTheFolder) {
    const DatabaseLocation location = configuredLocation(folder.path());
    EXPECT_FALSE(location.remote());
    EXPECT_EQ(location.path, folder.path() + "/qz.fdb");
    EXPECT_EQ(location.user, kDatabaseUser);
    EXPECT_EQ(location.password, kDatabasePassword);
}

TEST_F(Settings, ConfNamesServerUserAndPassword) {
    // Comment lines, blank lines and spaces around names and values are skipped. The password
    // keeps its inner space and its second '=', since only the first '=' splits the line.
    writeConf(
        "# the office server\n\n  database = srv/3050:/ledger/qz.fdb \nuser=anna\npassword = a "
        "b=c\n");
    const DatabaseLocation location = configuredLocation(folder.path());
    EXPECT_EQ(location.server, "srv/3050");
    EXPECT_EQ(location.path, "/ledger/qz.fdb");
    EXPECT_EQ(location.user, "anna");
    EXPECT_EQ(location.password, "a b=c");
}

TEST_F(Settings, EnvironmentOverridesEachSettingForOneRun) {
    writeConf("database = srv:/ledger/qz.fdb\nuser = anna\npassword = secret\n");
    // The final argument 1 makes setenv replace any value already set.
    setenv("QZ_DATABASE", "other/3051:/x/qz.fdb", 1);
    setenv("QZ_DB_PASSWORD", "changed", 1);
    const DatabaseLocation location = configuredLocation(folder.path());
    EXPECT_EQ(location.connectionString(), "other/3051:/x/qz.fdb");
    EXPECT_EQ(location.user, "anna");
    EXPECT_EQ(location.password, "changed");
}

TEST_F(Settings, AnUnknownLineIsRefusedWithItsNumber) {
    // One text has an unknown setting name and the other has no '='; both must throw
    // runtime_error, with a message naming qz.conf and the line.
    for (const char* text : {"database = a:/b\nserver = x\n", "database a:/b\n"}) {
        writeConf(text);
        try {
            configuredLocation(folder.path());
            FAIL() << "accepted " << text;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("qz.conf line"), std::string::npos);
        }
    }
}

}  // namespace
