#pragma once
// The program's own company line for the head of statements, kept in the program folder.
#include <string>

// The saved line (GBK), empty when none was saved.
std::string readCompanyLine(const std::string& programFolder);
// Saves the line (line breaks become blanks); false when the file could not be written.
bool saveCompanyLine(const std::string& programFolder, const std::string& line);
