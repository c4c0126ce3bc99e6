#pragma once
// The delivered database: tables, indexes and initial rows the program requires.
#include <string>

struct DatabaseLocation;

// Creates a new Firebird file at `path` (UTF-8). Refuses an existing file.
// Throws std::runtime_error or FBAL::Exception with a message that says why.
void createDeliveredDatabase(const std::string& path);
// Creates the delivered database at `location`: a local file as above, or a new database on
// a server (the server refuses an existing file). A half-made database is removed again.
void createDeliveredDatabase(const DatabaseLocation& location);
