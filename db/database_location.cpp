/*
 * Decides which database the program attaches. configuredLocation reads qz.conf from the program
 * folder, lets the QZ_ environment variables override each of its three settings, and falls back
 * to the embedded file when no database is named. parseDatabaseLocation splits a
 * "HOST[/PORT]:PATH" text into server and path, or resolves a local path against the program
 * folder. It also fills in the program's own account where user or password are empty.
 */
#include "db/database_location.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>

#include "db/credentials.h"

namespace {

std::string trimmed(const std::string& text) {
    // Trims spaces, tabs and carriage returns, so a file with CRLF line ends reads the same; an
    // all-blank line becomes empty.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

const char* const kSettingNames[] = {"database", "user", "password"};

bool knownSetting(const std::string& name) {
    for (const char* known : kSettingNames)
        if (name == known) return true;
    return false;
}

// The settings of qz.conf: `name = value` lines, blank lines and lines beginning with '#'.
std::map<std::string, std::string> readSettings(const std::string& file) {
    std::map<std::string, std::string> settings;
    std::ifstream in(file);
    // A file that cannot be opened yields no settings rather than an error, and the environment or
    // the embedded file decides.
    if (!in) return settings;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#') continue;
        const auto equals = line.find('=');
        // A line without '=' gets an empty name, which knownSetting refuses, so it throws with
        // that line's number.
        const std::string name = equals == std::string::npos ? "" : trimmed(line.substr(0, equals));
        if (!knownSetting(name))
            throw std::runtime_error(file + " line " + std::to_string(number) +
                                     ": expected database = ..., user = ... or password = ...");
        // `equals` is known to exist here, because a known name was found before it; when a name
        // repeats, the later line wins.
        settings[name] = trimmed(line.substr(equals + 1));
    }
    return settings;
}

// The variable's value when it is set (even empty), else `fallback`.
std::string environmentOr(const char* variable, const std::string& fallback) {
    const char* value = std::getenv(variable);
    // A variable set to empty text still overrides: QZ_DATABASE="" hides a database named in
    // qz.conf and selects the embedded file.
    return value ? std::string(value) : fallback;
}

}  // namespace

std::string DatabaseLocation::connectionString() const {
    return remote() ? server + ":" + path : path;
}

DatabaseLocation embeddedLocation(const std::string& programFolder) {
    return {"", programFolder + "/qz.fdb", kDatabaseUser, kDatabasePassword};
}

DatabaseLocation parseDatabaseLocation(const std::string& text, const std::string& user,
                                       const std::string& password,
                                       const std::string& programFolder) {
    DatabaseLocation location;
    const auto colon = text.find(':');
    // "srv/3050:/data/qz.fdb" gives server "srv/3050" and path "/data/qz.fdb". "/data/a:b.fdb"
    // stays local because it begins with '/', and ":x" stays local because its colon is at
    // position 0.
    if (colon != std::string::npos && colon > 0 && text[0] != '/') {
        location.server = text.substr(0, colon);
        location.path = text.substr(colon + 1);
    } else {
        // A relative text such as "data/qz.fdb" becomes programFolder + "/data/qz.fdb".
        location.path = text.empty() || text[0] == '/' ? text : programFolder + "/" + text;
    }
    location.user = user.empty() ? kDatabaseUser : user;
    // A local file is opened by the engine in this process: any password is taken.
    location.password = password.empty() && !location.remote() ? kDatabasePassword : password;
    return location;
}

DatabaseLocation configuredLocation(const std::string& programFolder) {
    const std::map<std::string, std::string> settings =
        readSettings(programFolder + "/" + kDatabaseSettingsFile);
    const auto setting = [&](const char* name) {
        const auto found = settings.find(name);
        return found == settings.end() ? std::string() : found->second;
    };
    const std::string database = environmentOr("QZ_DATABASE", setting("database"));
    // An empty database setting after the overrides ignores any user and password settings.
    if (database.empty()) return embeddedLocation(programFolder);
    return parseDatabaseLocation(database, environmentOr("QZ_DB_USER", setting("user")),
                                 environmentOr("QZ_DB_PASSWORD", setting("password")),
                                 programFolder);
}
