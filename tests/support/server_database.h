#pragma once
// A fresh delivered database on the test server (tools/fbserver.sh start; then the lines of
// `tools/fbserver.sh env` exported): QZ_TEST_SERVER is "127.0.0.1/PORT", QZ_TEST_SERVER_USER
// and QZ_TEST_SERVER_PASSWORD its account, QZ_TEST_SERVER_DIR the server-side folder for
// databases. Without QZ_TEST_SERVER the tests that need a server are skipped.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "db/database_location.h"

class SQLTools;

struct TestServer {
    std::string server;  // "127.0.0.1/PORT"
    std::string user;
    std::string password;
    std::string folder;  // where the server keeps the test databases
};

// The test server of the environment; nothing when QZ_TEST_SERVER is not set.
std::optional<TestServer> testServer();

inline constexpr char kNoTestServer[] =
    "QZ_TEST_SERVER is not set: no Firebird server to test against "
    "(tools/fbserver.sh start, then eval \"$(tools/fbserver.sh env)\")";

class ServerDatabase {
  public:
    // Creates a delivered database under a new name in the server's folder (forced writes
    // off, as the embedded test databases), and a program folder whose qz.conf names it.
    explicit ServerDatabase(const TestServer& server);
    // Drops the database and removes the program folder. End the sessions first: a database
    // still attached stays in the server's folder until the server is stopped.
    ~ServerDatabase();
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;

    const DatabaseLocation& location() const { return location_; }
    // A program folder holding qz.conf with the database, user and password.
    const std::string& programFolder() const { return programFolder_; }
    // A new session (attachment) on the database, as the program of programFolder() makes.
    std::unique_ptr<SQLTools> openSession() const;

  private:
    DatabaseLocation location_;
    std::string programFolder_;
};

// A test that needs the server: skipped with kNoTestServer without one; otherwise every test
// gets its own fresh database().
class ServerDatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::optional<TestServer> server = testServer();
        if (!server) GTEST_SKIP() << kNoTestServer;
        database_ = std::make_unique<ServerDatabase>(*server);
    }
    void TearDown() override { database_.reset(); }

    ServerDatabase& database() { return *database_; }

  private:
    std::unique_ptr<ServerDatabase> database_;
};
