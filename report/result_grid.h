#pragma once
#include <string>
#include <vector>

#include "db/text_types.h"
#include "report/grid_cells.h"

class SQLTools;

// Runs `query` and renders the scrollable grid with captions and types of `dictionaryTable`.
std::string buildResultGrid(SQLTools& session, const std::string& query,
                            const std::string& dictionaryTable, const std::string& columnList);

// The grid of `table` (row 0 its header) in `columns` as gridColumns made them: widths and
// sums are taken from the rows.
std::string resultGridHtml(const ResultTable& table, std::vector<GridColumn> columns);
