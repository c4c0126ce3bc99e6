/*
 * Creates a uniquely named Firebird database on the test server described by the QZ_TEST_SERVER
 * variables, and removes it again. testServer reads the environment. The ServerDatabase
 * constructor creates the delivered database there, turns forced writes off and writes a program
 * folder whose settings file names it. openSession attaches the way the program of that folder
 * would, and the destructor drops the database and deletes the folder.
 */
#include "tests/support/server_database.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "db/delivered_database.h"
#include "db/fbal_database.h"
#include "db/fbal_exception.h"
#include "db/sql_tools.h"

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable reads as an empty string, which testServer treats as absent.
    return value ? value : "";
}

std::string makeTemporaryFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "qz-server-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create " + pattern);
    return pattern;
}

// Unique among the test programs running at once against the same server.
std::string newDatabaseName() {
    static std::atomic<int> counter{0};
    // The process id keeps test programs running at once apart; the atomic counter keeps databases
    // of one program apart, including those created from several threads.
    return "qz-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".fdb";
}

}  // namespace

std::optional<TestServer> testServer() {
    TestServer server{environment("QZ_TEST_SERVER"), environment("QZ_TEST_SERVER_USER"),
                      environment("QZ_TEST_SERVER_PASSWORD"), environment("QZ_TEST_SERVER_DIR")};
    // Without a server, the result is nullopt and the tests that need one are skipped. A server
    // without a folder, by contrast, throws, because databases could not be placed.
    if (server.server.empty()) return std::nullopt;
    if (server.user.empty()) server.user = "SYSDBA";
    if (server.folder.empty()) throw std::runtime_error("QZ_TEST_SERVER_DIR is not set");
    return server;
}

ServerDatabase::ServerDatabase(const TestServer& server) {
    // The database path is on the server's side: the folder named by QZ_TEST_SERVER_DIR plus the
    // unique name.
    location_ = {server.server, server.folder + "/" + newDatabaseName(), server.user,
                 server.password};
    createDeliveredDatabase(location_);
    // Test databases need no protection against a power cut; every commit is then quicker.
    FBAL::SetForcedWrites(location_.connectionString(), location_.user, location_.password, false);
    programFolder_ = makeTemporaryFolder();
    // The settings file repeats the connection string, user and password, so a session opened from
    // programFolder_ reaches this database.
    std::ofstream conf(programFolder_ + "/" + kDatabaseSettingsFile);
    conf << "database = " << location_.connectionString() << "\n"
         << "user = " << location_.user << "\n"
         << "password = " << location_.password << "\n";
}

ServerDatabase::~ServerDatabase() {
    try {
        // Dropping needs every session closed first.
        FBAL::DropDatabase(location_.connectionString(), location_.user, location_.password);
    } catch (const FBAL::Exception&) {
        // Still attached somewhere or already gone: the server's folder goes with the server.
    }
    std::error_code ignored;
    std::filesystem::remove_all(programFolder_, ignored);
}

std::unique_ptr<SQLTools> ServerDatabase::openSession() const {
    // The session gets both the program folder and the location, so it attaches to the server
    // database rather than to a local file.
    return std::make_unique<SQLTools>(programFolder_, location_);
}
