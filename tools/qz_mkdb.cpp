// qz-mkdb [--user U] [--password P] DATABASE: creates the delivered database. DATABASE is a
// file path (an existing file is refused) or HOST[/PORT]:PATH, a new database on a Firebird
// server, created with the user and password given (else QZ_DB_USER and QZ_DB_PASSWORD).
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "db/database_location.h"
#include "db/delivered_database.h"
#include "db/fbal_exception.h"
#include "db/gbk.h"

namespace {

const char kUsage[] =
    "usage: qz-mkdb [--user U] [--password P] DATABASE\n"
    "  DATABASE: a new file PATH, or HOST[/PORT]:PATH on a Firebird server\n"
    "  (user and password default to QZ_DB_USER and QZ_DB_PASSWORD)\n";

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

int main(int argc, char** argv) {
    std::string user = environment("QZ_DB_USER");
    std::string password = environment("QZ_DB_PASSWORD");
    std::string database;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--user" && i + 1 < argc) {
            user = argv[++i];
        } else if (argument == "--password" && i + 1 < argc) {
            password = argv[++i];
        } else if (database.empty() && !argument.empty() && argument[0] != '-') {
            database = argument;
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    if (database.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    const DatabaseLocation location = parseDatabaseLocation(database, user, password, ".");
    try {
        if (location.remote())
            createDeliveredDatabase(location);
        else
            createDeliveredDatabase(database);
    } catch (const FBAL::Exception& error) {
        std::cerr << "qz-mkdb: cannot create " << database << ":\n" << gbkToUtf8(error.FullText());
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "qz-mkdb: cannot create " << database << ": " << error.what() << "\n";
        return 1;
    }
    std::cout << "qz-mkdb: created " << database << "\n";
    return 0;
}
