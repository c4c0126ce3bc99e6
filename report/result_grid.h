#pragma once
#include <string>

class SQLTools;

// Runs `query` and renders the scrollable grid with captions and types of `dictionaryTable`.
std::string buildResultGrid(SQLTools& session, const std::string& query,
                            const std::string& dictionaryTable, const std::string& columnList);
