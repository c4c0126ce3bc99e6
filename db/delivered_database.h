#pragma once
// The delivered database: tables, indexes and initial rows the program requires.
#include <string>

// Creates a new Firebird file at `path` (UTF-8). Refuses an existing file.
// Throws std::runtime_error or FBAL::Exception with a message that says why.
void createDeliveredDatabase(const std::string& path);
