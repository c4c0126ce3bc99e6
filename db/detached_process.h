#pragma once
// Starting another program (viewer, spreadsheet, desktop opener) beside this one.
#include <string>
#include <vector>

// Starts `argv` detached in a new session (no waiting, no zombie, none of this process's
// files inherited); false when the program could not be executed.
bool startDetached(const std::vector<std::string>& argv);
