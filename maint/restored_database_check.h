#pragma once
// Whether a database file written by a restore is whole and usable.
#include <string>

struct DatabaseLocation;

// Attaches `path`, requires it to be online (a restore that stopped part-way leaves the
// file shut down) and reads every row of every table of the program. False, with the
// reason in `reason`, when any of that fails.
bool restoredDatabaseIsSound(const std::string& path, std::string& reason);
// The same for a database at `location` (on a server: its path there, with its account).
bool restoredDatabaseIsSound(const DatabaseLocation& location, std::string& reason);
