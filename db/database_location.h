#pragma once
// Where the ledger lives: the embedded file qz.fdb of the program folder, or a database on a
// Firebird server. `qz.conf` of the program folder may name it (lines `database = ...`,
// `user = ...`, `password = ...`); QZ_DATABASE, QZ_DB_USER and QZ_DB_PASSWORD override the
// file for one run.
#include <string>

struct DatabaseLocation {
    // "HOST" or "HOST/PORT" of the server; empty for a file the program opens itself.
    std::string server;
    // The database file: a local path, or the path on the server's side.
    std::string path;
    std::string user;
    std::string password;

    bool remote() const { return !server.empty(); }
    // What the client library attaches: "HOST[/PORT]:PATH", or the local path.
    std::string connectionString() const;
    // The server's host and port for messages: "HOST/PORT", or HOST when no port is given.
    const std::string& serverName() const { return server; }
};

// The embedded file `programFolder`/qz.fdb with the program's own account.
DatabaseLocation embeddedLocation(const std::string& programFolder);

// "HOST[/PORT]:PATH" is a database on a server; any other text is a local file (relative to
// `programFolder` unless it begins with '/'). An empty user is the engine's SYSDBA.
DatabaseLocation parseDatabaseLocation(const std::string& text, const std::string& user,
                                       const std::string& password,
                                       const std::string& programFolder);

// The location for a program folder: the environment, else qz.conf, else the embedded file.
// Throws std::runtime_error naming the line when qz.conf cannot be read or understood.
DatabaseLocation configuredLocation(const std::string& programFolder);

// The file name of the settings in the program folder.
inline constexpr char kDatabaseSettingsFile[] = "qz.conf";
